# Make settings of developer builds (tools/dev-test): the compiler cache, and
# the library keeps its debug information.
CXX = ccache g++
CXX17 = ccache g++
KORVEL_KEEP_DEBUG = yes
