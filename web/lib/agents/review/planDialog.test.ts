import { describe, expect, it, vi } from "vitest";

import { closePlanDialog, planDialogRequest } from "../focus";
import { focusReviewDialog } from "./planDialog";

const subject = { kind: "note" as const, root: "/w", relPath: "plan.md", title: "출시 계획" };

describe("the review's plan dialog", () => {
  it("opens on the subject, loads the result once it is filled and runs the picked candidate", async () => {
    const run = vi.fn(async () => null);
    const handle = focusReviewDialog.open(subject, run);
    const request = planDialogRequest()!;
    expect(request.basis).toBe("노트 리뷰: 출시 계획 (plan.md)");
    const loaded = request.load("");
    handle.fill({
      candidates: [
        { id: "n0", title: "Write the brief", detail: "two pages", priority: "high" },
        { id: "n1", title: "Ask legal", detail: "" },
      ],
      questions: [{ id: "q0", question: "When?", kind: "free", choices: [] }],
      summary: "ok",
    });
    expect(await loaded).toEqual({
      tasks: [
        { title: "Write the brief", detail: "two pages", priority: "high" },
        { title: "Ask legal", detail: "", priority: "medium" },
      ],
      questions: [{ question: "When?", kind: "text", choices: [] }],
    });
    const answers = [{ question: "When?", answer: "today" }];
    await request.run({ candidate: { title: "Ask legal", detail: "", priority: "medium" }, answers, instruction: "briefly" });
    expect(run).toHaveBeenLastCalledWith({ candidate: { id: "n1", title: "Ask legal", detail: "" }, answers, extra: "briefly" });
    // an instruction alone runs as its own candidate
    await request.run({ answers: [], instruction: "Summarise it" });
    expect(run).toHaveBeenLastCalledWith({ candidate: { id: "custom", title: "Summarise it", detail: "" }, answers: [], extra: "Summarise it" });
    expect(handle.closed()).toBe(false);
    closePlanDialog();
    expect(handle.closed()).toBe(true);
  });
});
