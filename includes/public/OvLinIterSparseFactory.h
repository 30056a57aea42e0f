#ifndef OV_PUBLIC_OVLINITERSPARSEFACTORY_H
#define OV_PUBLIC_OVLINITERSPARSEFACTORY_H

// Creates the library's iterative solvers and preconditioners by name, once per name, and owns
// them: "OVPCG", "OVBICGSTAB", "OVGMRES"; "IDENTITY", "JACOBI", "GS", "SGS", "SOR", "SSOR",
// "ILU0", "ILUT" (any letter case).

#include <string>

#include "OvLinIterSparseSolver.h"
#include "OvLinSparsePrecond.h"
#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I> class OvLinIterSparseFactoryImpl;

template <class T, class I>
class OV_API OvLinIterSparseFactory {
 public:
  OvLinIterSparseFactory();
  OvLinIterSparseFactory(const std::string& solverName, const std::string& precondName, bool check);
  // Copies share the implementation (and so the objects it owns) as assignment does.
  OvLinIterSparseFactory(const OvLinIterSparseFactory& other);
  OvLinIterSparseFactory& operator=(const OvLinIterSparseFactory& other);
  ~OvLinIterSparseFactory();

  OvLinIterSparseSolver<T, I>* CreateSolver(const std::string& name);
  OvLinIterSparseSolver<T, I>* CreateSolver(const std::string& name, const std::string& precondName,
                                            bool check);
  OvLinSparsePrecond<T, I>* CreatePrecond(const std::string& name);
  // A name never created raises std::out_of_range.
  OvLinIterSparseSolver<T, I>* GetSolver(const std::string& name);
  OvLinSparsePrecond<T, I>* GetPrecond(const std::string& name);
  // Releases every object this factory (and every factory sharing its implementation) made.
  void Free();

 private:
  OvLinIterSparseFactoryImpl<T, I>& Impl();

  OvLinIterSparseFactoryImpl<T, I>* m_impl;
};

extern template class OvLinIterSparseFactory<double, int>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
