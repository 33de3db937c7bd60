import { fileURLToPath } from "node:url";

import { defineConfig } from "vitest/config";

// The real application under Xvfb, driven through WebDriver. DISPLAY and ORVANE_EXE come from
// the test script; the tests run one at a time because each starts its own application.
export default defineConfig({
  resolve: { alias: { "@": fileURLToPath(new URL("./", import.meta.url)) } },
  test: {
    include: ["e2e/desktop/**/*.test.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
