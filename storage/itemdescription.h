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

// Written through JsonFieldWriter or KeyFieldWriter; the write functions give
// the JSON object alone.
template<typename Fields>
void describeMap(Fields &fields, Map *map);
QJsonObject writeMap(Map *map);
bool readMap(Project *project, const QJsonObject &object, const EntryReader &reader, QString &error,
             ProjectReading &reading);

template<typename Fields>
void describeMapObjects(Fields &fields, MapObjects *blockSet);
QJsonObject writeMapObjects(MapObjects *blockSet);
// Block sets fail only when a damaged file exceeds the frame budget.
bool readMapObjects(Project *project, const QJsonObject &object, QString &error,
                    ProjectReading &reading);

template<typename Fields>
void describeSpriteBank(Fields &fields, SpriteBank *bank);
QJsonObject writeSpriteBank(SpriteBank *bank);
bool readSpriteBank(Project *project, const QJsonObject &object, const EntryReader &reader, QString &error,
                    ProjectReading &reading);

// Appends one frame per element, each a grid of the animation's current size
// and with the id the element holds (a fresh one where it holds none, or one
// an earlier frame of the animation has). The cell key is "tileData" in a
// block animation, "anim" in a sprite animation. False, with the message in
// error and the frames read so far kept, when the reading's cell budget runs
// out or a frame is damaged.
bool readFrames(Animation *animation, const QJsonArray &frames, const QString &cellKey, QString &error,
                ProjectReading &reading);
