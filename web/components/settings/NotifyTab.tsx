"use client";

// The gateways tab: OS notifications, the Discord webhook for outbound notices and the Discord
// agent gateway (its bot token lives only in the back end's keyring item).
import { useEffect, useReducer, useState } from "react";

import { useI18n } from "@/lib/i18n";
import {
  type BotTokenState,
  botTokenDelete,
  botTokenHas,
  botTokenSet,
  botTokenStep,
  discordGatewayActive,
  discordStatusAll,
  type DiscordListenerStatus,
  isCliProvider,
  normalizeDiscordId,
  normalizeWebhookUrl,
  selectedProfile,
  splitIds,
  testWebhook,
  useAiSettings,
  agentSettings,
  discordSettings,
  useSettingsSlice,
} from "@/lib/settings";

import { KeyringProblem } from "./KeyringProblem";
import { HtmlHint, MaskedField, Section, Switch } from "./parts";
import type { TabProps } from "@/lib/settings";

type TestState = "idle" | "sending" | "ok" | "fail";

export const STATUS_POLL_MS = 3_000;

/** The configured channel's listener status, asked every 3 s while a valid channel id is set (desktop). */
function useListenerStatus(channelId: string | undefined, isDesktop: boolean): DiscordListenerStatus | null {
  const [status, setStatus] = useState<DiscordListenerStatus | null>(null);
  useEffect(() => {
    setStatus(null);
    if (!isDesktop || !channelId) return;
    let live = true;
    const ask = () =>
      discordStatusAll().then(
        (all) => live && setStatus(all.find((s) => s.channelId === channelId) ?? null),
        () => live && setStatus(null),
      );
    void ask();
    const timer = setInterval(() => void ask(), STATUS_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [channelId, isDesktop]);
  return status;
}

function WebhookField({ root }: { root: string }) {
  const { t } = useI18n();
  const [ws, setWs] = useSettingsSlice(root, discordSettings);
  const stored = ws.discordWebhookUrl ?? "";
  const [draft, setDraft] = useState(stored);
  const [test, setTest] = useState<TestState>("idle");
  useEffect(() => setDraft(stored), [stored]);
  const valid = normalizeWebhookUrl(draft);
  const commit = (text: string) => {
    if (text.trim() === "") return stored && setWs({ discordWebhookUrl: undefined });
    const url = normalizeWebhookUrl(text);
    if (!url) return;
    setDraft(url);
    if (url !== stored) setWs({ discordWebhookUrl: url });
  };
  const send = async () => {
    if (!valid) return;
    setTest("sending");
    setTest((await testWebhook(valid)) ? "ok" : "fail");
  };
  return (
    <>
      <MaskedField
        label={t("settings.notify.webhookUrl")}
        value={draft}
        onChange={(v) => {
          setDraft(v);
          setTest("idle");
        }}
        onCommit={commit}
        placeholder="https://discord.com/api/webhooks/…"
        showLabel={t("settings.notify.showUrl")}
        hideLabel={t("settings.notify.hideUrl")}
      />
      {draft.trim() !== "" && !valid && <p className="orv-settings__warn">{t("settings.notify.invalidUrl")}</p>}
      <span className="orv-settings__row">
        <button
          type="button"
          className="orv-settings__btn"
          disabled={!valid || test === "sending"}
          title={t("settings.notify.testSendTitle")}
          onClick={() => void send()}
        >
          {t("settings.notify.testSend")}
        </button>
        {test !== "idle" && (
          <span role="status">
            {t(test === "sending" ? "settings.notify.sending" : test === "ok" ? "settings.notify.sendOk" : "settings.notify.sendFail")}
          </span>
        )}
      </span>
    </>
  );
}

function BotToken({ isDesktop, onState }: { isDesktop: boolean; onState(s: BotTokenState): void }) {
  const { t } = useI18n();
  const [state, step] = useReducer(botTokenStep, "checking");
  const [draft, setDraft] = useState("");
  useEffect(() => onState(state), [state, onState]);
  useEffect(() => {
    let live = true;
    botTokenHas().then(
      (stored) => live && step({ type: "has", stored }),
      () => live && step({ type: "hasFailed" }),
    );
    return () => {
      live = false;
    };
  }, []);
  const save = async () => {
    if (!isDesktop || draft.trim() === "" || state === "saving") return;
    step({ type: "save" });
    try {
      await botTokenSet(draft);
      setDraft("");
      step({ type: "saved" });
    } catch {
      step({ type: "failed" });
    }
  };
  const remove = async () => {
    step({ type: "delete" });
    try {
      await botTokenDelete();
      setDraft("");
      step({ type: "deleted" });
    } catch {
      step({ type: "failed" });
    }
  };
  return (
    <>
      <MaskedField
        label={t("settings.discordRemote.botToken")}
        value={draft}
        onChange={(v) => {
          setDraft(v);
          step({ type: "typed" });
        }}
        onEnter={() => void save()}
        placeholder={state === "stored" ? t("settings.discordRemote.tokenStored") : t("settings.discordRemote.tokenPlaceholder")}
        disabled={!isDesktop || state === "saving"}
        showLabel={t("settings.discordRemote.showToken")}
        hideLabel={t("settings.discordRemote.hideToken")}
      />
      <span className="orv-settings__row" data-token-state={state}>
        <button
          type="button"
          className="orv-settings__btn"
          disabled={!isDesktop || draft.trim() === "" || state === "saving"}
          onClick={() => void save()}
        >
          {t("settings.discordRemote.saveToken")}
        </button>
        {state === "stored" && (
          <button type="button" className="orv-settings__btn" onClick={() => void remove()}>
            {t("settings.discordRemote.deleteToken")}
          </button>
        )}
      </span>
      {state === "error" && <p className="orv-settings__warn">{t("settings.discordRemote.tokenError")}</p>}
    </>
  );
}

export function NotifyTab({ root, isDesktop }: TabProps) {
  const { t } = useI18n();
  const [ws, setWs] = useSettingsSlice(root, discordSettings);
  const [agent, setAgent] = useSettingsSlice(root, agentSettings);
  const [ai] = useAiSettings(root);
  const [token, setToken] = useState<BotTokenState>("checking");
  const [users, setUsers] = useState((ws.discordChannelAllowedUserIds ?? []).join(", "));
  const storedUsers = (ws.discordChannelAllowedUserIds ?? []).join(", ");
  useEffect(() => setUsers(storedUsers), [storedUsers]);
  const commitUsers = () => setWs({ discordChannelAllowedUserIds: splitIds(users) });
  const incomplete = !discordGatewayActive(ws) || token !== "stored" || !isCliProvider(selectedProfile(ai).provider);
  const listener = useListenerStatus(ws.discordChannelId, isDesktop);
  return (
    <>
      <Section title={t("settings.notify.title")} hint={t("settings.notify.overviewHint")}>
        <KeyringProblem isDesktop={isDesktop} />
        <Switch
          label={t("settings.master.notifySystem")}
          checked={agent.masterNotifySystem}
          onChange={(v) => setAgent({ masterNotifySystem: v })}
        />
        <Switch label={t("settings.notify.toggle")} checked={ws.discordNotifyInbox === true} onChange={(v) => setWs({ discordNotifyInbox: v })} />
      </Section>
      <Section title={t("settings.notify.discordTitle")}>
        <HtmlHint html={t("settings.notify.hint")} />
        <WebhookField root={root} />
      </Section>
      <Section title={t("settings.discordRemote.title")}>
        <HtmlHint html={t("settings.discordRemote.hint")} />
        <Switch
          label={t("settings.discordRemote.toggle")}
          checked={ws.discordChannelEnabled === true}
          disabled={!isDesktop}
          onChange={(v) => setWs({ discordChannelEnabled: v })}
        />
        <BotToken isDesktop={isDesktop} onState={setToken} />
        <label className="orv-settings__field">
          <span className="orv-settings__label">{t("settings.discordRemote.channelId")}</span>
          <input
            inputMode="numeric"
            value={ws.discordChannelId ?? ""}
            placeholder="123456789012345678"
            onChange={(e) => setWs({ discordChannelId: normalizeDiscordId(e.target.value) ?? undefined })}
          />
        </label>
        <label className="orv-settings__field">
          <span className="orv-settings__label">{t("settings.discordRemote.allowedUsers")}</span>
          <input
            value={users}
            placeholder="111111111111111111, 222222222222222222"
            onChange={(e) => setUsers(e.target.value)}
            onBlur={commitUsers}
            onKeyDown={(e) => e.key === "Enter" && commitUsers()}
          />
        </label>
        {ws.discordChannelEnabled === true &&
          (incomplete ? (
            <p className="orv-settings__warn">{t("settings.discordRemote.incomplete")}</p>
          ) : listener?.lastError ? (
            <p className="orv-settings__warn" role="status">
              {t("settings.discordRemote.listenerError", { error: listener.lastError })}
            </p>
          ) : listener?.running ? (
            <p className="orv-settings__status" role="status">
              {t("settings.discordRemote.running", { count: listener.repliedCount })}
            </p>
          ) : null)}
      </Section>
    </>
  );
}
