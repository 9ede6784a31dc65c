#!/bin/sh
# Usage: mpirun.sh NPROCS [MPIRUN_OPTIONS...] COMMAND [ARGS...]
# Starts COMMAND as NPROCS MPI processes. Oversubscribes, so that 8
# processes run on a 2-core machine, and allows running as root. With more
# processes than cores, waiting processes yield the processor instead of
# spinning, or the job crawls.
n=$1
shift
if [ "$(id -u)" = 0 ]; then
    export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
if [ -z "${OMPI_MCA_mpi_yield_when_idle:-}" ] && [ "$n" -gt "$(nproc)" ]; then
    export OMPI_MCA_mpi_yield_when_idle=1
fi
exec mpirun --oversubscribe -np "$n" "$@"
