# Dependencies, all from Debian 12's packages (scripts/setup.sh installs them).
find_package(OpenMP REQUIRED COMPONENTS CXX)
find_package(Eigen3 3.4 REQUIRED NO_MODULE)
find_package(Threads REQUIRED)

# SuiteSparse 5.12 ships no CMake package on Debian 12.
find_path(OV_SUITESPARSE_INCLUDE cholmod.h PATHS /usr/include/suitesparse REQUIRED)
foreach(lib cholmod umfpack amd colamd camd ccolamd suitesparseconfig)
  find_library(OV_LIB_${lib} ${lib} REQUIRED)
endforeach()

# Sequential MUMPS with its MPI stub; never the parallel build or an MPI include directory.
find_path(OV_MUMPS_INCLUDE dmumps_c.h PATHS /usr/include REQUIRED)
find_path(OV_MUMPS_SEQ_INCLUDE mpi.h PATHS /usr/include/mumps_seq NO_DEFAULT_PATH REQUIRED)
foreach(lib dmumps_seq mumps_common_seq pord_seq mpiseq_seq)
  find_library(OV_LIB_${lib} ${lib} REQUIRED)
endforeach()

find_package(BLAS REQUIRED)
find_package(LAPACK REQUIRED)

add_library(ov_deps INTERFACE)
target_link_libraries(ov_deps INTERFACE Eigen3::Eigen)
target_include_directories(ov_deps SYSTEM INTERFACE ${OV_SUITESPARSE_INCLUDE} ${OV_MUMPS_SEQ_INCLUDE})
target_link_libraries(ov_deps INTERFACE
  ${OV_LIB_cholmod} ${OV_LIB_umfpack} ${OV_LIB_amd} ${OV_LIB_colamd} ${OV_LIB_camd}
  ${OV_LIB_ccolamd} ${OV_LIB_suitesparseconfig}
  ${OV_LIB_dmumps_seq} ${OV_LIB_mumps_common_seq} ${OV_LIB_pord_seq} ${OV_LIB_mpiseq_seq}
  ${LAPACK_LIBRARIES} ${BLAS_LIBRARIES} Threads::Threads)
