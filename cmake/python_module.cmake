# Whether to build the Python module: AUTO builds it where pybind11, the Python
# headers and numpy are found for the Python that runs it; ON requires them;
# OFF leaves it out. The program never needs it. Sets FUZZY_BRAKE_PYTHON_MODULE.
set(FUZZY_BRAKE_PYTHON AUTO CACHE STRING "Build the Python module: AUTO (where pybind11, Python's headers and numpy are found), ON or OFF")
set_property(CACHE FUZZY_BRAKE_PYTHON PROPERTY STRINGS AUTO ON OFF)
set(FUZZY_BRAKE_PYTHON_MODULE OFF)

function(fuzzy_brake_find_python_module)
  if(NOT FUZZY_BRAKE_PYTHON)
    message(STATUS "Python module left out: FUZZY_BRAKE_PYTHON is OFF")
    return()
  endif()
  set(why "")
  if(CMAKE_CROSSCOMPILING)
    set(why "a cross build makes the program alone")
  elseif(FUZZY_BRAKE_SANITIZE OR FUZZY_BRAKE_FUZZ)
    set(why "an interpreter without the sanitizers' runtime cannot load it")
  else()
    # The module is for the system's python3, whose dist-packages the Debian
    # package fills, even where another python3 comes first on PATH.
    if(NOT DEFINED Python_EXECUTABLE AND EXISTS /usr/bin/python3)
      set(Python_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python the module is built for")
    endif()
    find_package(Python 3.8 QUIET COMPONENTS Interpreter Development.Module)
    set(PYBIND11_FINDPYTHON ON)
    find_package(pybind11 2.6 CONFIG QUIET)
    set(missing "")
    if(NOT Python_Interpreter_FOUND)
      list(APPEND missing "Python 3 (python3)")
    endif()
    if(NOT Python_Development.Module_FOUND)
      list(APPEND missing "Python's headers (python3-dev)")
    endif()
    if(NOT pybind11_FOUND)
      list(APPEND missing "pybind11 (pybind11-dev)")
    endif()
    set(numpy_missing 1)
    if(Python_Interpreter_FOUND)
      execute_process(COMMAND ${Python_EXECUTABLE} -c "import numpy"
                      RESULT_VARIABLE numpy_missing OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(numpy_missing)
      list(APPEND missing "numpy (python3-numpy)")
    else()
      # The ufuncs are made with numpy's C API, whose headers numpy carries.
      execute_process(COMMAND ${Python_EXECUTABLE} -c "import numpy; print(numpy.get_include())"
                      OUTPUT_VARIABLE numpy_include OUTPUT_STRIP_TRAILING_WHITESPACE
                      ERROR_QUIET)
      # The numpy the module is built against, for the package's Depends: a
      # module built on numpy's C API needs that API's version or later, and
      # the same ABI (Debian's python3-numpy-abiN).
      execute_process(COMMAND ${Python_EXECUTABLE} -c
                        "import numpy, re; from numpy.core import multiarray as m; print(':'.join([re.match(r'\\d+\\.\\d+', numpy.__version__).group(0), str(m._get_ndarray_c_version() & 0xff)]))"
                      OUTPUT_VARIABLE numpy_versions OUTPUT_STRIP_TRAILING_WHITESPACE
                      ERROR_QUIET)
      if(NOT EXISTS "${numpy_include}/numpy/ufuncobject.h" OR
         NOT numpy_versions MATCHES "^[0-9]+\\.[0-9]+:[0-9]+$")
        list(APPEND missing "numpy's C headers (python3-numpy)")
      endif()
    endif()
    if(missing)
      list(JOIN missing ", " missing)
      set(why "not found: ${missing}")
      # Wanted by the tests, where only packages are missing.
      set(FUZZY_BRAKE_PYTHON_MISSING "the Python module: ${why} (scripts/install-prerequisites)"
          PARENT_SCOPE)
    endif()
  endif()
  if(NOT why STREQUAL "")
    if(FUZZY_BRAKE_PYTHON STREQUAL "ON")
      message(FATAL_ERROR "The Python module cannot be built: ${why}")
    endif()
    message(STATUS "Python module left out: ${why}")
    return()
  endif()
  string(REPLACE ":" ";" numpy_versions "${numpy_versions}")
  list(GET numpy_versions 0 numpy_version)
  list(GET numpy_versions 1 numpy_abi)
  message(STATUS "Python module: for ${Python_EXECUTABLE} (Python ${Python_VERSION}, numpy ${numpy_version}, its ABI ${numpy_abi})")
  set(FUZZY_BRAKE_PYTHON_MODULE ON PARENT_SCOPE)
  set(Python_EXECUTABLE ${Python_EXECUTABLE} PARENT_SCOPE)
  set(FUZZY_BRAKE_NUMPY_INCLUDE ${numpy_include} PARENT_SCOPE)
  set(FUZZY_BRAKE_NUMPY_VERSION ${numpy_version} PARENT_SCOPE)
  set(FUZZY_BRAKE_NUMPY_ABI ${numpy_abi} PARENT_SCOPE)
  set(Python_VERSION_MAJOR ${Python_VERSION_MAJOR} PARENT_SCOPE)
  set(Python_VERSION_MINOR ${Python_VERSION_MINOR} PARENT_SCOPE)
endfunction()

fuzzy_brake_find_python_module()
if(FUZZY_BRAKE_PYTHON_MODULE)
  add_subdirectory(src/python)
endif()
