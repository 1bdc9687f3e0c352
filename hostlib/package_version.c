/* The package's version at run time: the one of the headers that this library was built with,
 * which the build checks against the project's own. */
#define CUOPR_HOSTLIB_BUILD
#include "cuopr/host_api.h"

const char* CUOPR_CALL cuopr_host_version(void) { return CUOPR_VERSION_STRING; }

int32_t CUOPR_CALL cuopr_host_version_number(void) { return CUOPR_VERSION_NUMBER; }
