# Developer and CI entry points (not part of the R package build). On a fresh
# machine without make, tools/demo and tools/test install it first.
#   make test   install missing dependencies, build korvel, run both suites
#   make demo   install what the example needs, build korvel, run the example
#   make check  R CMD check of the built tarball (its tests run in make test)
#   make bench  run the benchmark scripts
#   make memcheck  succeeding and failing .Call requests under valgrind
#   make sanitize  ASan/UBSan build of its own, R tests and example against it
JOBS  ?= $(shell nproc)
LIB   := $(CURDIR)/.lib
BUILD := $(CURDIR)/build
# No built-in rules: they would try to make the folders listed below from the
# units' sources.
MAKEFLAGS += --no-builtin-rules
.SUFFIXES:

# The installed package is remade when a file or folder of the package is newer
# than this stamp (an added or removed file changes its folder); the objects in
# src/ are kept, so only the changed translation units are compiled again.
STAMP := $(LIB)/korvel.stamp
PACKAGE_FILES := DESCRIPTION NAMESPACE $(shell find R src inst 2>/dev/null \
    \( -name '*.o' -o -name '*.o.d' -o -name '*.so' \) -prune -o -print)

.PHONY: build-deps deps install test demo check bench memcheck sanitize clean

# What building korvel and running its example need; deps adds the tools of
# the test suites, the package check and the developer builds.
build-deps:
	tools/install-deps build

deps: build-deps
	tools/install-deps test

install: $(STAMP)

$(STAMP): $(PACKAGE_FILES) | build-deps
	mkdir -p $(LIB)
	MAKEFLAGS=-j$(JOBS) R CMD INSTALL --no-test-load -l $(LIB) .
	touch $@

test: deps install
	mkdir -p $(BUILD)
	JOBS=$(JOBS) tools/run-tests $(LIB) $(BUILD)/cpp

demo: install
	mkdir -p demo-out
	R_LIBS=$(LIB) Rscript inst/examples/rdd-example.R demo-out

check: deps
	JOBS=$(JOBS) tools/check-package $(BUILD)/check

bench: install
	KORVEL_EXTRA_PACKAGES=r-cran-bayesm tools/install-deps build
	for f in bench/*.R; do R_LIBS=$(LIB) Rscript $$f; done

memcheck: install
	KORVEL_EXTRA_PACKAGES=valgrind tools/install-deps
	tools/memcheck $(LIB) $(BUILD)/memcheck

sanitize: deps
	JOBS=$(JOBS) tools/sanitize $(BUILD)/sanitize

clean:
	rm -rf $(LIB) $(BUILD) demo-out src/*.o src/*.o.d src/*.so src/*/*.o
