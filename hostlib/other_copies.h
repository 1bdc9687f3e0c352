/* Whether another copy of the host-side library is loaded in the process. */
#ifndef CUOPR_HOSTLIB_OTHER_COPIES_H
#define CUOPR_HOSTLIB_OTHER_COPIES_H

/* Nonzero when a loaded module other than this library exports cuopr_host_bind. */
int cuopr_other_copy_loaded(void);

#endif /* CUOPR_HOSTLIB_OTHER_COPIES_H */
