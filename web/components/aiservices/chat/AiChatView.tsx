"use client";
// The AI chat panel of one host: the setup state, the header, the session tabs and scope bar,
// the tools notice, the conversation, the confirmation, the session's error and the composer.
// It renders the controller's state and turns the user's input into its operations.
import { useEffect, useRef } from "react";

import { chatServices, isCliProvider, LOCAL_PROVIDER, useAiChat, type ChatHost, type ChatServices } from "@/lib/ai";
import { useI18n } from "@/lib/i18n";

import { ChatComposer, type PickerProfile } from "./ChatComposer";
import { ChatEmpty, ChatMessages } from "./ChatMessages";
import { ConfirmPanel } from "./ConfirmPanel";
import { SessionTabs } from "./SessionTabs";
import { useComposer } from "./useComposer";

import "./chat.css";

export interface AiChatViewProps extends ChatHost {
  /** The selected profile: its provider's label and effective model, and whether it has a key. */
  providerLabel: string;
  model: string;
  hasKey: boolean;
  profiles: readonly PickerProfile[];
  selectedId: string;
  onSelectProfile?: (id: string) => void;
  onClose?: () => void;
  onOpenSettings?: () => void;
  onOpenPath?: (root: string, relPath: string) => void;
  onOpenUrl?: (url: string) => void;
  seed?: { text: string; n: number } | null;
  onSeedConsumed?: () => void;
  services?: ChatServices;
}

/** Configured: a provider that is the local model server, a CLI agent, or has a key. */
export function isConfigured(provider: string | null | undefined, hasKey: boolean): boolean {
  return !!provider && (provider === LOCAL_PROVIDER || isCliProvider(provider) || hasKey);
}

export function AiChatView(props: AiChatViewProps) {
  const { t } = useI18n();
  const { services = chatServices, seed, onSeedConsumed } = props;
  const chat = useAiChat(props, services);
  const provider = props.settings?.provider ?? null;
  const configured = isConfigured(provider, props.hasKey);
  const global = props.globalWorkspaces != null;
  const composer = useComposer(configured, chat.busy, (text, attachments) => void chat.send(text, attachments));
  const scroller = useRef<HTMLDivElement>(null);
  const seen = useRef<number | null>(null);

  const sessionsEmpty = chat.sessions.length === 0;
  const ensure = chat.ensureSession;
  useEffect(() => {
    if (sessionsEmpty) ensure();
  }, [sessionsEmpty, ensure]);

  useEffect(() => {
    const el = scroller.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [chat.messages, chat.pendingConfirm, chat.active?.status]);

  useEffect(() => {
    if (!seed || seed.text.trim() === "" || seen.current === seed.n) return;
    seen.current = seed.n;
    if (chat.busy) chat.newSession();
    void chat.send(seed.text);
    onSeedConsumed?.();
    // a new seed is sent once
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [seed?.n, seed?.text]);

  if (!configured) {
    return (
      <div className="orv-chat orv-chat--setup">
        <p>{t("chat.setup.text")}</p>
        <button type="button" className="orv-chat__setup" onClick={props.onOpenSettings}>
          {t("chat.setup.open")}
        </button>
      </div>
    );
  }

  const cliWorking = chat.busy && isCliProvider(provider) && chat.pendingConfirm == null;
  const emptyKind = global ? "global" : props.agentContext ? "agent" : "workspace";
  const links = { folders: props.workspaceFolders ?? [{ root: props.root }], onOpenUrl: props.onOpenUrl, onOpenPath: props.onOpenPath };
  return (
    <div className="orv-chat" data-status={chat.active?.status ?? "idle"} onDragOver={composer.onDragOver} onDrop={composer.onDrop}>
      <div className="orv-chat__head">
        <span className="orv-chat__title">{global ? t("chat.global.title") : "AI"}</span>
        <span className="orv-chat__model">{[props.providerLabel, props.model].filter(Boolean).join(" · ")}</span>
        <button type="button" className="orv-chat__clear" disabled={chat.messages.length === 0 && !chat.busy} onClick={chat.reset}>
          {t("chat.clear")}
        </button>
        {props.onClose ? (
          <button type="button" className="orv-chat__close" aria-label={t("common.close")} title={t("common.close")} onClick={props.onClose}>
            ×
          </button>
        ) : null}
      </div>
      {!props.agentContext && chat.sessions.length > 0 ? (
        <SessionTabs sessions={chat.sessions} activeId={chat.activeId} onSelect={chat.selectSession} onClose={chat.closeSession} onNew={() => void chat.newSession()} />
      ) : null}
      {!chat.toolsEnabled ? <div className="orv-chat__notice">{t("chat.notice.noTools", { provider: props.providerLabel })}</div> : null}
      <div className="orv-chat__log" ref={scroller}>
        {chat.messages.length === 0 ? <ChatEmpty kind={emptyKind} /> : <ChatMessages messages={chat.messages} links={links} />}
        {cliWorking ? <div className="orv-chat__typing">{t("chat.typing")}</div> : null}
      </div>
      {chat.pendingConfirm ? <ConfirmPanel confirmation={chat.pendingConfirm} onAnswer={chat.resolveConfirm} /> : null}
      {chat.error && !chat.busy ? (
        <div className="orv-chat__error" role="alert">
          {chat.error}
        </div>
      ) : null}
      <ChatComposer
        composer={composer}
        busy={chat.busy}
        global={global}
        profiles={props.profiles}
        selectedId={props.selectedId}
        onSelectProfile={props.onSelectProfile}
        onStop={chat.cancel}
      />
    </div>
  );
}
