# One set of warnings for all of our own code: every target links
# thc_warnings. ./test.sh configures with THC_WERROR=ON, so a warning fails
# the test run; a user's ./run.sh build only reports them.
option(THC_WERROR "Treat warnings as errors" OFF)
add_library(thc_warnings INTERFACE)
target_compile_options(thc_warnings INTERFACE -Wall -Wextra $<$<BOOL:${THC_WERROR}>:-Werror>)
