/*
 * Only passes the parent on; every field starts null or zero.
 */
#include "animationproperties.h"

AnimationProperties::AnimationProperties(QObject* parent)
    : QObject(parent)
{
}
