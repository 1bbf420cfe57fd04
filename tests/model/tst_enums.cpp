/*
 * Checks that two enums of the Lumivex namespace are registered with Qt's meta-object system, by
 * asking QMetaEnum for the key name of one value of each.
 */
#include "model/lumivex.h"
#include "tests/testmain.h"

#include <QMetaEnum>
#include <QtTest>

namespace tst_enums {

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

LUMIVEX_TEST_MAIN(TestEnums)

} // namespace tst_enums

#include "tst_enums.moc"
