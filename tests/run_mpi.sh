#!/bin/sh
# Usage: run_mpi.sh NPROCS COMMAND [ARGS...]
# Starts COMMAND as NPROCS MPI processes. Oversubscribes, so that 8
# processes run on a 2-core machine, and allows running as root.
n=$1
shift
if [ "$(id -u)" = 0 ]; then
    export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
exec mpirun --oversubscribe -np "$n" "$@"
