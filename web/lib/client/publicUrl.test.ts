// The front end's address check against the cases file the back end's check is tested with.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

import { describe, expect, it } from "vitest";

import { isPublicHttpUrl } from "@/lib/client";

const table = JSON.parse(readFileSync(resolve(__dirname, "../../../src/unfurl/host_cases.json"), "utf8")) as {
  cases: { url: string; public: boolean }[];
};

describe("isPublicHttpUrl", () => {
  it("answers every case of the back end's table as the back end does", () => {
    expect(table.cases.length).toBeGreaterThan(40);
    const wrong = table.cases.filter((c) => isPublicHttpUrl(c.url) !== c.public);
    expect(wrong).toEqual([]);
  });
});
