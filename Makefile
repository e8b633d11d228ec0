# Developer and CI entry points (not part of the R package build).
#   make test   install missing dependencies, build korvel, run both suites
#   make demo   install missing dependencies, build korvel, run the example
#   make bench  run the benchmark scripts
JOBS  ?= $(shell nproc)
LIB   := $(CURDIR)/.lib
BUILD := $(CURDIR)/build

.PHONY: deps install test demo bench clean

deps:
	tools/install-deps

install: deps
	mkdir -p $(LIB)
	MAKEFLAGS=-j$(JOBS) R CMD INSTALL --no-test-load -l $(LIB) .

test: install
	mkdir -p $(BUILD)
	JOBS=$(JOBS) tools/run-tests $(LIB) $(BUILD)/cpp

demo: install
	mkdir -p demo-out
	R_LIBS=$(LIB) Rscript inst/examples/rdd-example.R demo-out

bench: install
	KORVEL_EXTRA_PACKAGES=r-cran-bayesm tools/install-deps
	for f in bench/*.R; do R_LIBS=$(LIB) Rscript $$f; done

clean:
	rm -rf $(LIB) $(BUILD) demo-out src/*/*.o src/*/*.d src/*.so
