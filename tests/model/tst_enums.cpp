#include "model/lumivex.h"

#include <QMetaEnum>
#include <QtTest>

class TestEnums : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysAreKnown()
    {
        QCOMPARE(QMetaEnum::fromType<Lumivex::ImageMode>().valueToKey(Lumivex::Layer2_640x256),
                 "Layer2_640x256");
        QCOMPARE(QMetaEnum::fromType<Lumivex::Ui::ToolButton>().valueToKey(Lumivex::Ui::ToggleViewport),
                 "ToggleViewport");
    }
};

QTEST_MAIN(TestEnums)
#include "tst_enums.moc"
