"use client";

// The minutes dialog: transcribes a recording (or takes pasted text), has the minutes profile's
// model write the HTML document, and saves it beside the recording.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";

import { useEscapeClose } from "@/components/shared";
import { isUsableProfile } from "@/lib/ai";
import { errorText, isDesktop } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { callSettings, isCliProvider, minutesSettings, providerInfo, selectMinutesProfile, useAiSettings } from "@/lib/settings";
import { canTranscribe, fileNameOf, generateMinutesHtml, methodOf, saveMinutes, transcribe } from "@/lib/voice";

import { methodLabel } from "./methods";

export interface MinutesDialogProps {
  root: string;
  audioRelPath: string;
  audioBase64: string;
  mime: string;
  onClose(): void;
  onOpenSettings(): void;
  onSaved(path: string): void;
}

type Stage = "idle" | "transcribe" | "generate" | "save";

export function MinutesDialog(p: MinutesDialogProps) {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const [ai, updateAi] = useAiSettings(p.root);
  const [stage, setStage] = useState<Stage>("idle");
  const [error, setError] = useState("");
  const [pasted, setPasted] = useState("");
  const desktop = isDesktop();
  const transcription = callSettings(ai);
  const minutes = minutesSettings(ai);
  const method = methodOf(transcription.transcribeMethod);
  const canTranscribeHere = canTranscribe(transcription, desktop);
  const canMinutes = isUsableProfile(minutes) && (!isCliProvider(minutes.provider) || desktop);
  const running = stage !== "idle";
  const manual = canMinutes && !canTranscribeHere;
  const latest = useRef(p);
  latest.current = p;

  const run = async (text?: string) => {
    setError("");
    try {
      let transcript = text ?? "";
      if (transcript.trim() === "") {
        setStage("transcribe");
        transcript = await transcribe(transcription, { base64: p.audioBase64, mime: p.mime, root: p.root, relPath: p.audioRelPath });
        if (transcript.trim() === "") throw new Error(t("minutes.emptyTranscript"));
      }
      setStage("generate");
      const html = await generateMinutesHtml(minutes, transcript, p.root);
      setStage("save");
      const saved = await saveMinutes(queryClient, p.root, p.audioRelPath, html);
      setStage("idle");
      latest.current.onSaved(saved);
    } catch (e) {
      setError(errorText(e));
      setStage("idle");
    }
  };

  // the run starts once by itself when both steps can run here
  const started = useRef(false);
  useEffect(() => {
    if (started.current || !canTranscribeHere || !canMinutes) return;
    started.current = true;
    void run();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEscapeClose(() => !running && p.onClose());
  const profileId = ai.profiles.some((q) => q.id === ai.minutesProfileId) ? ai.minutesProfileId : ai.selectedId;
  const minutesLabel = minutes.provider ? providerInfo(minutes.provider).label : "—";
  return (
    <div className="orv-modal" onMouseDown={(e) => e.target === e.currentTarget && !running && p.onClose()}>
      <div className="orv-minutes" role="dialog" aria-modal="true" aria-label={t("minutes.title")} data-stage={stage}>
        <div className="orv-linkdlg__head">
          <h2 className="orv-linkdlg__title">{t("minutes.title")}</h2>
        </div>
        <p className="orv-minutes__provider">
          {t("minutes.provider", { file: fileNameOf(p.audioRelPath), method: methodLabel(t, method.id), minutes: minutesLabel })}
        </p>
        {ai.profiles.length > 1 && (
          <div className="orv-minutes__profiles" role="group" aria-label={t("minutes.profileLabel")}>
            <span className="orv-minutes__label">{t("minutes.profileLabel")}</span>
            {ai.profiles.map((q) => (
              <button
                key={q.id}
                type="button"
                className="orv-minutes__chip"
                aria-pressed={q.id === profileId}
                disabled={running}
                onClick={() => updateAi((s) => selectMinutesProfile(s, q.id))}
              >
                {q.name || providerInfo(q.provider).label}
              </button>
            ))}
          </div>
        )}
        {!canMinutes ? (
          <div className="orv-minutes__notice">
            <p>{t("minutes.profileRequired")}</p>
            <button type="button" className="orv-voice__btn" onClick={p.onOpenSettings}>
              {t("minutes.openSettings")}
            </button>
          </div>
        ) : manual ? (
          <label className="orv-minutes__manual">
            <span>{t("minutes.manual.label", { method: methodLabel(t, method.id) })}</span>
            <textarea value={pasted} placeholder={t("minutes.manual.placeholder")} rows={8} onChange={(e) => setPasted(e.target.value)} />
          </label>
        ) : null}
        {running && (
          <p className="orv-minutes__stage" role="status">
            <span className="orv-voice__spinner" aria-hidden="true" />
            {t(`minutes.stage.${stage}`)}
          </p>
        )}
        {error && (
          <pre className="orv-minutes__error" role="alert">
            {error}
          </pre>
        )}
        <div className="orv-voice__actions">
          <button type="button" className="orv-voice__btn" disabled={running} onClick={p.onClose}>
            {t("common.cancel")}
          </button>
          {manual ? (
            <button type="button" className="orv-voice__btn orv-voice__btn--primary" disabled={running || pasted.trim() === ""} onClick={() => void run(pasted)}>
              {t("minutes.generate")}
            </button>
          ) : (
            canMinutes && (
              <button type="button" className="orv-voice__btn orv-voice__btn--primary" disabled={running || !canTranscribeHere} onClick={() => void run()}>
                {error ? t("minutes.retry") : t("minutes.regenerate")}
              </button>
            )
          )}
        </div>
      </div>
    </div>
  );
}
