#ifndef OV_PUBLIC_OVSHAREDCELL_H
#define OV_PUBLIC_OVSHAREDCELL_H

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// The cell of a handle whose copies share one core (solvers, preconditioners): copy construction
// and copy assignment make the target refer to the source's cell, and the last handle that lets
// go of a cell destroys its core and the cell.
template <class Core>
struct OvSharedCell {
  Core* core = nullptr;
  long uses = 1;

  static OvSharedCell* Acquire(OvSharedCell* cell) {
    if (cell) ++cell->uses;
    return cell;
  }
  static void Release(OvSharedCell* cell) {
    if (cell && --cell->uses == 0) {
      delete cell->core;
      delete cell;
    }
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
