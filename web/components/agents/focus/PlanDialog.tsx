"use client";
// The plan dialog ("Ready to run"): the candidates to pick one of, the questions to answer, an
// extra instruction, "Suggest again" and "Run". What it shows and does comes from the open request
// (a focus item, an inbox card, or any other caller of `openPlanDialog`).
import { useEffect, useState } from "react";

import { closePlanDialog, usePlanDialogRequest, type FocusPlan, type PlanDialogRequest } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";
import { useEscapeClose } from "@/components/shared";

function PlanBody({ request }: { request: PlanDialogRequest }) {
  const { t } = useI18n();
  const [plan, setPlan] = useState<FocusPlan | null>(request.initial ?? null);
  const [loading, setLoading] = useState(!request.initial);
  const [picked, setPicked] = useState(0);
  const [answers, setAnswers] = useState<Record<number, string>>({});
  const [instruction, setInstruction] = useState("");
  const [message, setMessage] = useState("");
  const [running, setRunning] = useState(false);
  const load = (extra: string) => {
    setLoading(true);
    setMessage("");
    void request
      .load(extra)
      .catch(() => ({ tasks: [], questions: [] }))
      .then((next) => {
        setPlan(next);
        setPicked(0);
        setAnswers({});
        setLoading(false);
      });
  };
  useEffect(() => {
    if (!request.initial) load("");
    // the first plan of this request only
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [request]);
  const refusal = request.refusal?.() ?? null;
  const tr = (keyOrText: string) => (keyOrText.includes(".") && !keyOrText.includes(" ") ? t(keyOrText) : keyOrText);
  const run = async () => {
    setRunning(true);
    const candidate = plan?.tasks[picked];
    const result = await request.run({
      ...(candidate ? { candidate } : {}),
      answers: (plan?.questions ?? []).map((q, i) => ({ question: q.question, answer: answers[i] ?? "" })),
      instruction,
    });
    setRunning(false);
    if (result) setMessage(tr(result));
    else closePlanDialog();
  };
  return (
    <>
      <div className="orv-focus__basis">{request.basis}</div>
      {loading ? (
        <div className="orv-focus__sub" role="status">
          {t("focus.plan.planning")}
        </div>
      ) : plan && plan.tasks.length ? (
        <fieldset className="orv-focus__fieldset">
          <legend>
            {t("focus.plan.candidates")} <span className="orv-focus__sub">{t("focus.plan.pickOne")}</span>
          </legend>
          {plan.tasks.map((c, i) => (
            <label key={i} className="orv-focus__candidate">
              <input type="radio" name="orv-focus-plan" checked={picked === i} onChange={() => setPicked(i)} />
              <span>
                <strong>{c.title}</strong>
                {c.detail ? <span className="orv-focus__sub"> — {c.detail}</span> : null}
              </span>
            </label>
          ))}
        </fieldset>
      ) : (
        <div className="orv-focus__sub">{t("focus.plan.empty")}</div>
      )}
      {!loading && plan?.questions.length ? (
        <fieldset className="orv-focus__fieldset">
          <legend>{t("focus.plan.questions")}</legend>
          {plan.questions.map((q, i) => (
            <div key={i} className="orv-focus__question">
              <div>{q.question}</div>
              {q.kind === "choice" ? (
                <div className="orv-focus__choices">
                  {q.choices.map((c) => (
                    <button
                      key={c}
                      type="button"
                      className={`orv-focus__btn${answers[i] === c ? " orv-focus__btn--primary" : ""}`}
                      aria-pressed={answers[i] === c}
                      onClick={() => setAnswers({ ...answers, [i]: c })}
                    >
                      {c}
                    </button>
                  ))}
                </div>
              ) : (
                <input
                  className="orv-focus__input"
                  aria-label={q.question}
                  value={answers[i] ?? ""}
                  onChange={(e) => setAnswers({ ...answers, [i]: e.target.value })}
                />
              )}
            </div>
          ))}
        </fieldset>
      ) : null}
      <label className="orv-focus__field">
        <span>{t("focus.plan.instruction")}</span>
        <textarea
          className="orv-focus__input"
          rows={2}
          placeholder={t("focus.plan.instructionPlaceholder")}
          value={instruction}
          onChange={(e) => setInstruction(e.target.value)}
        />
      </label>
      {refusal ? <div className="orv-focus__message">{tr(refusal)}</div> : null}
      {message ? (
        <div className="orv-focus__message" role="alert">
          {message}
        </div>
      ) : null}
      <div className="orv-focus__foot">
        <button type="button" className="orv-focus__btn" disabled={loading || running} onClick={() => load(instruction)}>
          {t("focus.plan.refine")}
        </button>
        <button
          type="button"
          className="orv-focus__btn orv-focus__btn--primary"
          disabled={loading || running || refusal !== null || (!plan?.tasks.length && !instruction.trim())}
          onClick={() => void run()}
        >
          {t("focus.plan.run")}
        </button>
      </div>
    </>
  );
}

const keys = new WeakMap<PlanDialogRequest, number>();
let counter = 0;
const keyOf = (r: PlanDialogRequest) => {
  if (!keys.has(r)) keys.set(r, ++counter);
  return keys.get(r)!;
};

export function PlanDialog() {
  const { t } = useI18n();
  const request = usePlanDialogRequest();
  useEscapeClose(closePlanDialog, request !== null);
  if (!request) return null;
  return (
    <div className="orv-focus__backdrop" onMouseDown={(e) => e.target === e.currentTarget && closePlanDialog()}>
      <div
        className="orv-focus__dialog"
        role="dialog"
        aria-modal="true"
        aria-label={request.title ?? t("focus.plan.title")}
        data-testid="plan-dialog"
      >
        <div className="orv-focus__head">
          <div className="orv-focus__heading">{request.title ?? t("focus.plan.title")}</div>
          <button type="button" className="orv-focus__close" aria-label={t("common.close")} onClick={closePlanDialog}>
            ×
          </button>
        </div>
        <PlanBody key={keyOf(request)} request={request} />
      </div>
    </div>
  );
}
