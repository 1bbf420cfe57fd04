#pragma once

// Types that test tables use as columns and that Qt does not declare itself.
// A folder's test files are compiled several to a unit: a declaration must
// come before the first file that names the type, so every user includes
// this header instead of declaring the type on its own.

#include <QMetaType>
#include <QtGlobal>

Q_DECLARE_METATYPE(Qt::MouseButton)
