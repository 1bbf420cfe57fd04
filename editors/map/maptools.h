#pragma once

#include "maptool.h"

#include <QPoint>
#include <QRect>

class QMimeData;

namespace MapEditor {

// The base of the tools that work cell by cell: a press opens an edit and is
// also handled as a move, so the first cell is written at once.
class CellTool : public MapTool
{
public:
    using MapTool::MapTool;

    bool mousePressed(QMouseEvent *event) override;
    void mouseMoved(QMouseEvent *event) override;

protected:
    void applyAt(QPoint cell);
    // False when the block would leave the tile layer or overlap a placed one:
    // overlapping placements would clear each other's cells on removal.
    bool canPlace(QRect area) const;
    // The cells the tool's preview covers with the mouse at this cell.
    virtual QRect previewCells(QPoint hover) const = 0;

private:
    // The tile layer reports the cells it changes, which the grid repaints.
    void paintStroke(QPoint cell);

    // The cell the stroke last reached, or (-1, -1) before its first.
    QPoint _strokeCell{-1, -1};
};

class DrawTool final : public CellTool
{
public:
    using CellTool::CellTool;

    Lumivex::Ui::ToolButton mode() const override { return Lumivex::Ui::Draw; }
    bool activate() override;
    QString blockedReason() const override;
    void mouseReleased(QMouseEvent *event) override;
    void paintUnderGrid(MapPainter &painter) override;

protected:
    QRect previewCells(QPoint hover) const override;
};

class PlaceAnimationTool final : public CellTool
{
public:
    using CellTool::CellTool;

    Lumivex::Ui::ToolButton mode() const override { return Lumivex::Ui::PlaceAnim; }
    bool activate() override;
    QCursor cursor() const override { return Qt::OpenHandCursor; }
    QString blockedReason() const override;
    void mouseReleased(QMouseEvent *event) override;
    void paintOverGrid(MapPainter &painter) override;

protected:
    QRect previewCells(QPoint hover) const override;
};

class PlaceSpriteTool final : public MapTool
{
public:
    using MapTool::MapTool;

    Lumivex::Ui::ToolButton mode() const override { return Lumivex::Ui::PlaceSprite; }
    bool activate() override;
    QCursor cursor() const override { return Qt::CrossCursor; }
    QString blockedReason() const override;
    bool mousePressed(QMouseEvent *event) override;
    void mouseMoved(QMouseEvent *event) override;
    void mouseReleased(QMouseEvent *event) override;
    void endGesture() override;
    void paintOverGrid(MapPainter &painter) override;

private:
    // The map-pixel bounds of the ghost as it is drawn now; null when hidden.
    QRect shownGhost() const;
    // Repaints the ghost where it was drawn and where it is drawn now.
    void updateGhost(const QRect &before);

    int _dragIndex = -1;
    bool _moved = false;
    QPoint _pressPosition;
    QPoint _grabOffset;
    QPoint _ghostPosition;
};

class SelectTool final : public MapTool
{
public:
    using MapTool::MapTool;

    Lumivex::Ui::ToolButton mode() const override { return Lumivex::Ui::Select; }
    bool activate() override;
    bool interceptPress(QMouseEvent *event) override;
    void mouseMoved(QMouseEvent *event) override;
    void paintUnderGrid(MapPainter &painter) override;
};

class PickTool final : public MapTool
{
public:
    using MapTool::MapTool;

    Lumivex::Ui::ToolButton mode() const override { return Lumivex::Ui::Pick; }
    bool activate() override;
    void mouseReleased(QMouseEvent *event) override;
    Lumivex::Ui::ToolButton returnMode() const { return _returnMode; }

private:
    Lumivex::Ui::ToolButton _returnMode = Lumivex::Ui::Draw;
};

class PasteTool final : public MapTool
{
public:
    using MapTool::MapTool;

    Lumivex::Ui::ToolButton mode() const override { return Lumivex::Ui::Paste; }
    bool activate() override;
    QString blockedReason() const override;
    bool mousePressed(QMouseEvent *event) override;
    void mouseMoved(QMouseEvent *event) override;
    void paintOverGrid(MapPainter &painter) override;

    // The size of a map cell record that may be pasted into a map using the
    // given tile set, or an invalid size. The record must be exactly as long
    // as its counts say, so a forged one never reaches the map.
    static QSize acceptedSize(const QMimeData *mime, const QUuid &tileSetId);
};

} // namespace MapEditor
