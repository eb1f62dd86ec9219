#pragma once

class QThreadPool;

namespace kvt {

// The threads of the application's own long jobs (a copied text, a chart's data). Not Qt's global
// pool: the raster painter hands the fills of large areas to the global pool's threads and waits
// for them, so a long job there would hold the painting of every window until it ends.
QThreadPool* BackgroundPool();

}  // namespace kvt
