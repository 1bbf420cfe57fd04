#pragma once

#include <QIcon>
#include <QLabel>
#include <QSize>
#include <QSpinBox>
#include <QString>
#include <QToolBar>

class QAction;

namespace MapEditor {

// The main window's one "Map" tool bar: the per-map settings that are not
// tools. It knows no map; the map view attached to it fills it and listens.
class ToolBar : public QToolBar
{
    Q_OBJECT

public:
    // Everything a map view shows in the tool bar at once.
    struct Settings
    {
        int transparencyIndex = -1;
        int backgroundTileIndex = -1;
        bool tilesVisible = true;
        bool objectsVisible = true;
        bool spritesVisible = true;
        QSize viewportSize = QSize(40, 32);
        int snap = 1;
        QString mapSizeText;

        bool operator==(const Settings &) const = default;
    };

    explicit ToolBar(QWidget *parent = nullptr);

    void setTilesVisible(bool visible);
    void setObjectsVisible(bool visible);
    void setSpritesVisible(bool visible);
    // Width first, then height: each box emits viewPortChanged on its own.
    void setViewportSize(QSize size);
    QSize viewportSize() const;
    void setTransparencyIndex(int index);
    void setBackgroundTileIndex(int index);
    void setSnap(int value);
    void setMapSizeText(const QString &text);

    // Shows a map's settings without emitting any signal, so that attaching
    // the tool bar to another map never writes into that map.
    void showSettings(const Settings &settings);
    Settings settings() const;

    QAction *addLayerAction(const QIcon &icon, const QString &text, const QString &toolTip);
    void addLabel(const QString &text);

Q_SIGNALS:
    void mapVisibilityChanged(bool visible);
    void objectVisibilityChanged(bool visible);
    void spriteVisibilityChanged(bool visible);
    void viewPortChanged(QSize size);
    void transparencyIndexChanged(int index);
    void backgroundTileIndexChanged(int index);
    void snapToValueChanged(int value);

private:
    QAction *_tilesAction = nullptr;
    QAction *_objectsAction = nullptr;
    QAction *_spritesAction = nullptr;
    QSpinBox _widthBox;
    QSpinBox _heightBox;
    QSpinBox _transparencyBox;
    QSpinBox _snapBox;
    QSpinBox _backgroundBox;
    QLabel _sizeLabel;
};

} // namespace MapEditor
