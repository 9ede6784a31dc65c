#!/bin/sh
# Usage: run_mpi.sh NPROCS [MPIRUN_OPTIONS...] COMMAND [ARGS...]
# The launcher of the test jobs. Their waiting processes always yield the
# processor instead of busy-polling, so that jobs never starve each other
# or other work on a loaded machine; tests do not measure speed. (The
# benchmark keeps the launcher's default, scripts/mpirun.sh.)
export OMPI_MCA_mpi_yield_when_idle="${OMPI_MCA_mpi_yield_when_idle:-1}"
exec "$(dirname "$0")/../scripts/mpirun.sh" "$@"
