import { afterAll, describe, expect, it } from "vitest";

import { agentTerminals, openAgentTerminal, parseSessionPath, sessionRegistry } from "@/lib/terminal";
import { forwardToKeyOwner, insideKeyOwner } from "@/lib/workspace";

import { contributeTerminal } from "./contribute";

describe("opening an agent pane from another feature", () => {
  const off = contributeTerminal();
  afterAll(off);

  it("registers a claude session with its prompt and marks it live", () => {
    const path = openAgentTerminal({ provider: "claude", cwd: "/repo", workspaceRoot: "/ws", label: "AI PR", initialArgs: ["draft the PR"] });
    const parsed = parseSessionPath(path ?? "");
    expect(parsed).toMatchObject({ kind: "agent", provider: "claude" });
    expect(agentTerminals.get(parsed.sessionId)).toMatchObject({ cwd: "/repo", label: "AI PR", initialArgs: ["draft the PR"], status: "running" });
    expect(sessionRegistry.isLive(parsed.sessionId)).toBe(true);
  });

  it("refuses a provider that is not a known agent CLI", () => {
    const before = agentTerminals.list().length;
    expect(openAgentTerminal({ provider: "sh" as "claude", cwd: "/repo", workspaceRoot: "/ws", label: "x" })).toBeNull();
    expect(agentTerminals.list()).toHaveLength(before);
  });
});

describe("the keys of a focused terminal", () => {
  it("are the terminal's first, the shell's line-editing accelerators included, while it is contributed", () => {
    document.body.innerHTML = `<div class="orv-terminal"><textarea id="term"></textarea></div><input id="other">`;
    const term = document.getElementById("term") as HTMLTextAreaElement;
    const keys: string[] = [];
    term.addEventListener("keydown", (e) => keys.push(`${e.ctrlKey ? "ctrl+" : ""}${e.key}`));
    const off = contributeTerminal();
    term.focus();
    expect(insideKeyOwner(term)).toBe(true);
    expect(["w", "p", "a", "k"].map((l) => forwardToKeyOwner(l))).toEqual([true, true, true, false]);
    expect(keys).toEqual(["ctrl+w", "ctrl+p", "ctrl+a"]);
    expect(insideKeyOwner(document.getElementById("other"))).toBe(false);
    off();
    expect(insideKeyOwner(term)).toBe(false);
    document.body.innerHTML = "";
  });
});
