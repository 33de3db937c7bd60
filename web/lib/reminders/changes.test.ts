import { afterEach, describe, expect, it } from "vitest";

import { createQueryClient } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";

import { followRemindersChanged, holdRemindersChanged } from "./changes";

afterEach(() => {
  delete (window as { __ORVANE__?: unknown }).__ORVANE__;
});

const tick = () => new Promise((r) => setTimeout(r, 0));

describe("the window's store-change subscription", () => {
  it("listens once however many hold it, refreshes the reminder and calendar queries, and ends with the last release", async () => {
    let listens = 0;
    const shell = installFakeShell();
    const listen = shell.shell.listen;
    shell.shell.listen = (event, handler) => {
      listens += 1;
      return listen(event, handler);
    };
    const client = createQueryClient();
    client.setQueryData(["reminders", "incomplete"], []);
    client.setQueryData(["calendar", "range", "a", "b"], []);
    client.setQueryData(["contacts"], []);
    const a = holdRemindersChanged(client);
    const b = holdRemindersChanged(client);
    await tick();
    expect(listens).toBe(1);
    shell.emit("reminders://changed", { change: "store" });
    const state = (key: unknown[]) => client.getQueryState(key)?.isInvalidated;
    expect([state(["reminders", "incomplete"]), state(["calendar", "range", "a", "b"]), state(["contacts"])]).toEqual([true, true, false]);
    a();
    a();
    expect(shell.unlistened).toEqual([]);
    b();
    await tick();
    expect(shell.unlistened).toEqual(["reminders://changed"]);
  });

  it("shares the one listener with background followers, each called on every change until released", async () => {
    let listens = 0;
    const shell = installFakeShell();
    const listen = shell.shell.listen;
    shell.shell.listen = (event, handler) => {
      listens += 1;
      return listen(event, handler);
    };
    const calls: string[] = [];
    const view = holdRemindersChanged(createQueryClient());
    const a = followRemindersChanged(() => calls.push("a"));
    const b = followRemindersChanged(() => {
      calls.push("b");
      throw new Error("its own fault");
    });
    await tick();
    expect(listens).toBe(1);
    shell.emit("reminders://changed", { change: "store" });
    b();
    view();
    shell.emit("reminders://changed", { change: "store" });
    expect(calls).toEqual(["a", "b", "a"]);
    a();
    await tick();
    expect(shell.unlistened).toEqual(["reminders://changed"]);
  });
});
