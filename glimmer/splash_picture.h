// The splash picture, drawn in code: a night sky over a dark sea with a
// lighthouse whose beam glimmers across the water.
#pragma once

#include <QImage>
#include <QSize>

namespace glimmer {

QImage SplashPicture(const QSize& size);

}  // namespace glimmer
