#ifndef OV_PUBLIC_OVMPCENUMS_H
#define OV_PUBLIC_OVMPCENUMS_H

// Enumerations of the constraint elimination (MPC) and of the Cuthill-McKee reordering, and the
// status codes only the constraint elimination returns. The enumerations are scoped and hold any
// int (static_cast<OvMatrixType>(5)); only the numeric values carry a meaning.

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// Which coefficient-matrix form an MPC object works on. Any other value: nothing is built, the
// selection does nothing and returns 1.
enum class OvMatrixType : int {
  Unset = 0,            // the value a default-constructed MPC object holds
  Dense = 1,            // dense R x D matrix, Gauss-Jordan on all entries
  DictionaryOfKeys = 5  // dictionary of keys, only stored entries visited
};

// Which nonzero column of a constraint row becomes its slave (pivot). Any other value is refused
// by the selection (status 34).
enum class EliminationOrder : int {
  FirstColumn = 0,  // the lowest nonzero column
  LastColumn = 1    // the highest nonzero column
};

// How MPC::applyReorder reorders the constraint rows before the selection.
enum class MPCReorderMethod : int {
  FastReorder = 0,         // rows sorted by their smallest DOF, descending (RowReorder)
  CuthillMckeeReorder = 1, // reverse Cuthill-McKee on the constraint graph
  NoReorder = 2
};

// The dense reverse Cuthill-McKee apply: ReverseShort (1) reverses the column sequence of a
// square matrix once more (rows keep the computed order); every other value applies both as
// computed.
enum class ReorderType : int {
  AsComputed = 0,
  ReverseShort = 1
};

namespace OvStatus {
constexpr int MpcSeveralSlaves = 41;  // a reduced constraint row holds more than one slave
constexpr int MpcNoMaster = 42;       // a reduced constraint row with a slave holds no master
constexpr int MpcInconsistent = 43;   // a constraint row reduced to 0 = g with g not zero
}  // namespace OvStatus

}  // namespace Matrix
}  // namespace ORVANE

#endif
