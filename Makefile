# make run   builds everything and starts the application
# make test  builds everything and runs every test
# Both install what is missing first, and redo only what changed.

SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
export NEXT_TELEMETRY_DISABLED := 1
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD := 1

WEB_SOURCES := $(shell find web -path web/node_modules -prune -o -path web/.next -prune -o -path web/out -prune -o -path web/test-results -prune \
	-o -path web/e2e -prune -o -type f \( -name '*.ts' -o -name '*.tsx' -o -name '*.css' -o -name '*.json' \
	-o -name '*.mjs' -o -name '*.svg' \) -print 2>/dev/null) src/lib/commands.json

.PHONY: all deps build web run test test-core test-web test-pages test-desktop bench clean

all: build

$(BUILD)/.deps: setup/deps.sh
	@bash setup/deps.sh
	@mkdir -p $(BUILD) && touch $@

deps: $(BUILD)/.deps

# The graph engine, built once into a cache outside the work tree.
$(BUILD)/lbug-prefix: $(BUILD)/.deps setup/lbug.sh setup/lbug/package-lock.json $(wildcard setup/lbug/*.patch)
	@bash setup/lbug.sh > $@.tmp && mv $@.tmp $@

web/node_modules/.package-lock.json: $(BUILD)/.deps web/package.json web/package-lock.json
	cd web && npm ci --no-audit --no-fund --loglevel=error
	@touch $@

web/out/index.html: web/node_modules/.package-lock.json $(WEB_SOURCES)
	cd web && npm run --silent build > /dev/null
	@touch $@

web: web/out/index.html

$(BUILD)/build.ninja: $(BUILD)/lbug-prefix CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja -DLBUG_PREFIX="$$(cat $(BUILD)/lbug-prefix)" > /dev/null

build: $(BUILD)/build.ninja web/out/index.html
	@ninja -C $(BUILD) -j $(JOBS) --quiet
	@test -x $(BUILD)/src/orvane && test -x $(BUILD)/src/orvane-bridge

# make run BRIDGE=/path/to/folder serves the folder to the front end in a browser instead.
run: build
ifdef BRIDGE
	@bash setup/bridge.sh $(BRIDGE)
else
	$(BUILD)/src/orvane
endif

test: build
	@bash setup/test.sh

# Every benchmark runs even when one fails; the status is non-zero when any failed, naming which.
# ORVANE_BENCH_ONLY=a,b runs those alone; ORVANE_BENCH_BREAK=a,b gives those a driver that fails.
bench: build
	@bash bench/run.sh

clean:
	rm -rf $(BUILD) web/out web/.next
