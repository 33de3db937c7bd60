// The voice note dialog: record, stop, listen back, choose where it goes and save it.
import { useState } from "react";

import { useEscapeClose } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import type { RecorderPhase } from "@/lib/voice";

export interface VoiceRecorderProps {
  phase: RecorderPhase;
  seconds: number;
  errorMsg: string;
  previewUrl: string | null;
  saving: boolean;
  saveError: string;
  location: string;
  locations: readonly string[];
  onLocationChange(location: string): void;
  onStart(): void;
  onStop(): void;
  onReRecord(): void;
  onSave(): void;
  onClose(): void;
}

export const clock = (seconds: number) => `${String(Math.floor(seconds / 60)).padStart(2, "0")}:${String(seconds % 60).padStart(2, "0")}`;

const CUSTOM = "\u0000custom";

export function VoiceRecorder(p: VoiceRecorderProps) {
  const { t } = useI18n();
  const listed = p.locations.includes(p.location);
  const [custom, setCustom] = useState(!listed);
  const showCustom = custom || !listed;
  useEscapeClose(p.onClose);
  return (
    <div className="orv-modal" onMouseDown={(e) => e.target === e.currentTarget && p.onClose()}>
      <div className="orv-voice" role="dialog" aria-modal="true" aria-label={t("voice.title")}>
        <div className="orv-linkdlg__head">
          <h2 className="orv-linkdlg__title">{p.phase === "recording" ? t("voice.recordingTitle") : t("voice.title")}</h2>
          <button type="button" className="orv-linkdlg__close" aria-label={t("common.close")} onClick={p.onClose}>
            ×
          </button>
        </div>
        <p className="orv-voice__clock" aria-live="polite">
          {p.phase === "recording" && <span className="orv-voice__rec" aria-hidden="true" />}
          {clock(p.seconds)}
        </p>
        {p.phase === "recording" && <p className="orv-voice__hint">{t("voice.recordingHint")}</p>}
        {p.phase === "error" && (
          <p className="orv-voice__error" role="alert">
            {p.errorMsg}
          </p>
        )}
        {p.phase === "recorded" && p.previewUrl && <audio className="orv-voice__preview" controls src={p.previewUrl} />}
        {p.phase === "recorded" && (
          <label className="orv-voice__field">
            <span>{t("voice.location.label")}</span>
            <select
              value={showCustom ? CUSTOM : p.location}
              onChange={(e) => {
                const v = e.target.value;
                setCustom(v === CUSTOM);
                if (v !== CUSTOM) p.onLocationChange(v);
              }}
            >
              {p.locations.map((l) => (
                <option key={l} value={l}>
                  {l === "Daily" ? t("voice.location.daily") : l}
                </option>
              ))}
              <option value={CUSTOM}>{t("voice.location.custom")}</option>
            </select>
          </label>
        )}
        {p.phase === "recorded" && showCustom && (
          <input
            className="orv-voice__custom"
            aria-label={t("voice.location.label")}
            placeholder={t("voice.location.placeholder")}
            value={p.location}
            onChange={(e) => p.onLocationChange(e.target.value)}
          />
        )}
        {p.saveError && (
          <p className="orv-voice__error" role="alert">
            {p.saveError}
          </p>
        )}
        <div className="orv-voice__actions">
          {p.phase === "recording" ? (
            <button type="button" className="orv-voice__btn orv-voice__btn--stop" onClick={p.onStop}>
              {t("voice.stop")}
            </button>
          ) : p.phase === "recorded" ? (
            <>
              <button type="button" className="orv-voice__btn" disabled={p.saving} onClick={p.onReRecord}>
                {t("voice.reRecord")}
              </button>
              <button type="button" className="orv-voice__btn orv-voice__btn--primary" disabled={p.saving} onClick={p.onSave}>
                {p.saving ? t("voice.saving") : t("voice.save")}
              </button>
            </>
          ) : (
            <button type="button" className="orv-voice__btn orv-voice__btn--primary" onClick={p.onStart}>
              {p.phase === "error" ? t("voice.tryAgain") : t("voice.record")}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
