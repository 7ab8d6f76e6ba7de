"""The cffi interface (ABI mode: no compiler at build or run time) over the
declarations of _cdef."""

from typing import Any

import cffi

from ._cdef import CDEF

ffi: Any = cffi.FFI()
ffi.cdef(CDEF)
