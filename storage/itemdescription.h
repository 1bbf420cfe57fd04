#pragma once

#include "projectdescription.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class Animation;
class Map;
class MapObjects;
class Project;
class SpriteBank;

// The richer objects of "project.json": maps with their placed blocks and
// sprites, block sets, sprite banks, and the frames both kinds of animation share.

QJsonObject writeMap(Map *map);
bool readMap(Project *project, const QJsonObject &object, const EntryReader &reader, QString &error,
             ProjectReading &reading);

QJsonObject writeMapObjects(MapObjects *blockSet);
// Block sets fail only when a damaged file exceeds the frame budget.
bool readMapObjects(Project *project, const QJsonObject &object, QString &error,
                    ProjectReading &reading);

QJsonObject writeSpriteBank(SpriteBank *bank);
bool readSpriteBank(Project *project, const QJsonObject &object, const EntryReader &reader, QString &error,
                    ProjectReading &reading);

// One frame object per frame, its cells row by row under cellKey.
QJsonArray writeFrames(Animation *animation, const QString &cellKey);
// Appends one frame per element, each a grid of the animation's current size.
// False, with the message in error and the frames read so far kept, when the
// reading's cell budget runs out or a frame is damaged.
bool readFrames(Animation *animation, const QJsonArray &frames, const QString &cellKey, bool keepIds,
                QString &error, ProjectReading &reading);
