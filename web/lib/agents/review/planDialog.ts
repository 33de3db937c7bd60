// The review's run-plan dialog is the focus agenda's plan dialog: it opens on the subject while the
// review runs, its first load waits for the result, and a run hands the picked candidate, the
// answers and the extra instruction back to the review. A dialog closed or replaced before the
// result counts as closed.
import { openPlanDialog, planDialogRequest, type FocusPlan, type PlanDialogRequest } from "../focus";
import { KIND_LABELS } from "./model";
import type { PlanContent, PlanDialog } from "./manual";

const PRIORITIES = new Set(["high", "medium", "low"]);

function asFocusPlan(content: PlanContent): FocusPlan {
  return {
    tasks: content.candidates.map((c) => ({
      title: c.title,
      detail: c.detail,
      priority: (PRIORITIES.has(c.priority ?? "") ? c.priority : "medium") as "high" | "medium" | "low",
    })),
    questions: content.questions.map((q) => ({ question: q.question, kind: q.kind === "choice" ? "choice" : "text", choices: q.choices })),
  };
}

export const focusReviewDialog: PlanDialog = {
  open(subject, run) {
    let fill: (content: PlanContent) => void = () => undefined;
    const content = new Promise<PlanContent>((resolve) => (fill = resolve));
    const request: PlanDialogRequest = {
      basis: `${KIND_LABELS[subject.kind]} 리뷰: ${subject.title}${subject.relPath ? ` (${subject.relPath})` : ""}`,
      load: async () => asFocusPlan(await content),
      async run(choice) {
        const all = (await content).candidates;
        const index = choice.candidate ? all.findIndex((c) => c.title === choice.candidate!.title) : -1;
        const candidate = index >= 0 ? all[index] : { id: "custom", title: choice.instruction.trim() || subject.title, detail: "" };
        return run({ candidate, answers: choice.answers, extra: choice.instruction });
      },
    };
    openPlanDialog(request);
    return { fill: (c) => fill(c), closed: () => planDialogRequest() !== request };
  },
};
