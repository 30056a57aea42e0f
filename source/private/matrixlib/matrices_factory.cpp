// The solver and preconditioner factory: creates each named object once and owns it.

#include <cctype>
#include <map>
#include <string>

#include "OvLinIterSparseFactory.h"
#include "ovruntime/ovoutput.h"

namespace ORVANE {
namespace Matrix {

// Keeps the objects a factory has made, plus a count of the factories that share them.
// CreateSolver and CreatePrecond upper-case the name, look it up in these maps and run the
// matching creator from a static table only when the key is new. The maps own the objects, so
// callers get plain pointers that they must not delete. Copied factories point at one shared
// implementation, and Free empties it for all of them at once.
template <class T, class I>
class OvLinIterSparseFactoryImpl {
 public:
  std::map<std::string, OvLinIterSparseSolver<T, I>*> m_solvers;
  std::map<std::string, OvLinSparsePrecond<T, I>*> m_preconds;
  // Starts at 1 for the factory that allocates this object; copies add one and Unshare takes one
  // off.
  long m_uses = 1;

  ~OvLinIterSparseFactoryImpl() { ReleaseObjects(); }

  // Solvers go first, so none outlives a preconditioner that CreateSolver attached to it. Null
  // entries left by unknown names need no test, since deleting null does nothing. Clearing the
  // maps lets the destructor call this again after Free without deleting twice.
  void ReleaseObjects() {
    for (auto& entry : m_solvers) delete entry.second;
    for (auto& entry : m_preconds) delete entry.second;
    m_solvers.clear();
    m_preconds.clear();
  }
};

namespace {

std::string UpperCased(const std::string& name) {
  std::string key = name;
  // The cast to unsigned char is required: std::toupper is undefined for negative values other
  // than EOF, which a signed char can hold. "ovPcg" becomes "OVPCG".
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

void PrintSolverFailure() { OvPrint() << "solver pointer construct failed, return nullptr!" << std::endl; }

// The names the factory knows (upper case) and how each object is made.
template <class Base, class Made>
Base* Make() {
  return new Made();
}

template <class T, class I>
using SolverCreator = OvLinIterSparseSolver<T, I>* (*)();
template <class T, class I>
using PrecondCreator = OvLinSparsePrecond<T, I>* (*)();

template <class T, class I>
const std::map<std::string, SolverCreator<T, I>>& SolverTable() {
  using S = OvLinIterSparseSolver<T, I>;
  // Built on first use, once per T and I. Keys must be written in upper case, because lookups come
  // through UpperCased.
  static const std::map<std::string, SolverCreator<T, I>> table = {
      {"OVPCG", &Make<S, OvLinPCGSparseSolver<T, I>>},
      {"OVBICGSTAB", &Make<S, OvLinBICGSTABSparseSolver<T, I>>},
      {"OVGMRES", &Make<S, OvLinGMRESSparseSolver<T, I>>},
  };
  return table;
}

template <class T, class I>
const std::map<std::string, PrecondCreator<T, I>>& PrecondTable() {
  using P = OvLinSparsePrecond<T, I>;
  static const std::map<std::string, PrecondCreator<T, I>> table = {
      {"IDENTITY", &Make<P, OvLinIdentitySparsePrecond<T, I>>},
      {"JACOBI", &Make<P, OvLinJacobiSparsePrecond<T, I>>},
      {"GS", &Make<P, OvLinGSSparsePrecond<T, I>>},
      {"SGS", &Make<P, OvLinSGSSparsePrecond<T, I>>},
      {"SOR", &Make<P, OvLinSORSparsePrecond<T, I>>},
      {"SSOR", &Make<P, OvLinSSORSparsePrecond<T, I>>},
      {"ILU0", &Make<P, OvLinILU0SparsePrecond<T, I>>},
      {"ILUT", &Make<P, OvLinILUTSparsePrecond<T, I>>},
  };
  return table;
}

// A new object for a known name, null for any other.
template <class Creator>
auto Create(const std::map<std::string, Creator>& table, const std::string& key) -> decltype(table.begin()->second()) {
  const auto found = table.find(key);
  // "ILU0" yields a fresh object that the caller must store; "ILU" has no entry and yields null.
  return found == table.end() ? nullptr : found->second();
}

// Drops one factory's reference; the last one releases the implementation and its objects.
template <class T, class I>
void Unshare(OvLinIterSparseFactoryImpl<T, I>*& impl) {
  // With two sharers the count drops to 1 and the object stays; with one it reaches 0 and the
  // object is deleted.
  if (impl && --impl->m_uses == 0) delete impl;
  impl = nullptr;
}

}  // namespace

template <class T, class I>
OvLinIterSparseFactory<T, I>::OvLinIterSparseFactory() : m_impl(new OvLinIterSparseFactoryImpl<T, I>()) {}

template <class T, class I>
OvLinIterSparseFactory<T, I>::OvLinIterSparseFactory(const std::string& solverName,
                                                     const std::string& precondName, bool check)
    : m_impl(new OvLinIterSparseFactoryImpl<T, I>()) {
  CreateSolver(solverName, precondName, check);
}

template <class T, class I>
OvLinIterSparseFactory<T, I>::OvLinIterSparseFactory(const OvLinIterSparseFactory& other)
    : m_impl(other.m_impl) {
  if (m_impl) ++m_impl->m_uses;
}

template <class T, class I>
OvLinIterSparseFactory<T, I>& OvLinIterSparseFactory<T, I>::operator=(const OvLinIterSparseFactory& other) {
  // Covers self-assignment and two factories that already share, where the count must not change.
  if (m_impl == other.m_impl) return *this;
  OvLinIterSparseFactoryImpl<T, I>* shared = other.m_impl;
  // The new reference is counted before the old one is dropped.
  if (shared) ++shared->m_uses;
  Unshare(m_impl);
  m_impl = shared;
  return *this;
}

template <class T, class I>
OvLinIterSparseFactory<T, I>::~OvLinIterSparseFactory() {
  Unshare(m_impl);
}

template <class T, class I>
OvLinIterSparseFactoryImpl<T, I>& OvLinIterSparseFactory<T, I>::Impl() {
  // After Free the pointer is null, so the next request starts a new implementation that former
  // sharers do not see.
  if (!m_impl) m_impl = new OvLinIterSparseFactoryImpl<T, I>();
  return *m_impl;
}

template <class T, class I>
OvLinIterSparseSolver<T, I>* OvLinIterSparseFactory<T, I>::CreateSolver(const std::string& name) {
  auto& solvers = Impl().m_solvers;
  const std::string key = UpperCased(name);
  if (solvers.find(key) == solvers.end()) {
    OvLinIterSparseSolver<T, I>* solver = Create(SolverTable<T, I>(), key);
    if (!solver) PrintSolverFailure();
    // A null result is stored too, so an unknown name prints its message here once and later calls
    // return the null silently.
    solvers[key] = solver;
  }
  return solvers[key];
}

template <class T, class I>
OvLinIterSparseSolver<T, I>* OvLinIterSparseFactory<T, I>::CreateSolver(const std::string& name,
                                                                       const std::string& precondName,
                                                                       bool check) {
  OvLinIterSparseSolver<T, I>* solver = CreateSolver(name);
  // The preconditioner is created before the solver is tested, so it stays in the map even when
  // the solver name is unknown.
  OvLinSparsePrecond<T, I>* precond = CreatePrecond(precondName);
  if (!solver) {
    PrintSolverFailure();
    return nullptr;
  }
  // The solver is the cached one, so a second call with the same solver name changes the object
  // handed out earlier. A null preconditioner is ignored and leaves the current one in place.
  solver->SetPreconditioner(precond, check);
  return solver;
}

template <class T, class I>
OvLinSparsePrecond<T, I>* OvLinIterSparseFactory<T, I>::CreatePrecond(const std::string& name) {
  auto& preconds = Impl().m_preconds;
  const std::string key = UpperCased(name);
  if (preconds.find(key) == preconds.end()) {
    OvLinSparsePrecond<T, I>* precond = Create(PrecondTable<T, I>(), key);
    // Asking for "foo" leaves null entries under both "NONE" and "FOO", after which
    // GetPrecond("none") returns null instead of throwing. No creator is registered as "NONE", so
    // this overwrites no object.
    if (!precond) preconds["NONE"] = nullptr;
    preconds[key] = precond;
  }
  return preconds[key];
}

template <class T, class I>
OvLinIterSparseSolver<T, I>* OvLinIterSparseFactory<T, I>::GetSolver(const std::string& name) {
  // Creates nothing: a name never requested makes at() throw std::out_of_range, while a requested
  // but unknown one returns null.
  return Impl().m_solvers.at(UpperCased(name));
}

template <class T, class I>
OvLinSparsePrecond<T, I>* OvLinIterSparseFactory<T, I>::GetPrecond(const std::string& name) {
  return Impl().m_preconds.at(UpperCased(name));
}

template <class T, class I>
void OvLinIterSparseFactory<T, I>::Free() {
  if (!m_impl) return;
  // The objects go now, for every factory sharing them; the implementation itself stays alive
  // (empty) for the other sharers, so none of them is left with a dangling pointer.
  m_impl->ReleaseObjects();
  // Leaves m_impl null, so a second Free or the destructor finds nothing to do.
  Unshare(m_impl);
}

// The member definitions live in this source file, so other translation units can link only
// against the instantiation named here.
template class OvLinIterSparseFactory<double, int>;

}  // namespace Matrix
}  // namespace ORVANE
