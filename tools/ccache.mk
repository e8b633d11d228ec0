# Compiler cache for repeated developer builds (tools/dev-test).
CXX = ccache g++
CXX17 = ccache g++
