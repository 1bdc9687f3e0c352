"""CUOPR for a host written in Python: the host table through ctypes (nothing to compile), the
record layout, and a host that runs case files.

    from cuopr import Host, Module, records
"""
from . import host_api, records
from .binding import (BindRefused, CallRefused, CallResult, CuoprError, Host, Module, ModuleNotLoaded,
                      HOST_LIBRARY_NAME, MODULE_NAME)

__all__ = ["BindRefused", "CallRefused", "CallResult", "CuoprError", "Host", "Module", "ModuleNotLoaded",
           "HOST_LIBRARY_NAME", "MODULE_NAME", "host_api", "records"]
