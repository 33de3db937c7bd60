// Waits in the unit tests are for lazy imports (languages, highlighters) and idle frames, which a
// busy two-core machine delays well past the default second: every wait without a time of its own
// gets ten seconds. A wait still ends as soon as its check passes.
import { vi } from "vitest";

const waitFor = vi.waitFor.bind(vi);
vi.waitFor = ((callback, options) =>
  waitFor(callback, typeof options === "number" ? options : { timeout: 10_000, ...options })) as typeof vi.waitFor;
