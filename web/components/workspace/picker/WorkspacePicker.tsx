"use client";

import { type FormEvent, useState } from "react";

import { useI18n } from "@/lib/i18n";

export interface PickerBridge {
  connected: boolean;
  roots: Array<{ name: string; path: string }>;
  error: string | null;
  onConnect(url: string, token: string): Promise<unknown>;
  onDisconnect(): void;
  onPickRoot(path: string): void;
}

export interface WorkspacePickerProps {
  isDesktop: boolean;
  onSelect(): void;
  /** Desktop only; the promise fails when the iCloud folder is unavailable. */
  onOpenICloud?: () => Promise<unknown>;
  bridge: PickerBridge;
}

export const DEFAULT_BRIDGE_URL = "http://127.0.0.1:7777";
/** How the bridge is started, as shown in the connect hint. */
export const BRIDGE_COMMAND = "orvane-bridge ~/Notes";

function Mark() {
  return (
    <svg className="orv-picker__mark" viewBox="0 0 100 100" role="img" aria-label="ORVANE">
      <path d="M50 10 L84.64 30 L84.64 70 L50 90 L15.36 70 L15.36 30 Z" />
    </svg>
  );
}

/** The card that lets the user choose where the notes live while no workspace is open. */
export function WorkspacePicker({ isDesktop, onSelect, onOpenICloud, bridge }: WorkspacePickerProps) {
  const { t } = useI18n();
  const [screen, setScreen] = useState<"home" | "connect">("home");
  const [url, setUrl] = useState(DEFAULT_BRIDGE_URL);
  const [token, setToken] = useState("");
  const [connecting, setConnecting] = useState(false);
  const [icloudOpening, setIcloudOpening] = useState(false);
  const [icloudUnavailable, setIcloudUnavailable] = useState(false);

  const openICloud = async () => {
    if (!onOpenICloud) return;
    setIcloudUnavailable(false);
    setIcloudOpening(true);
    try {
      await onOpenICloud();
    } catch {
      setIcloudUnavailable(true);
    } finally {
      setIcloudOpening(false);
    }
  };

  const connect = async (e?: FormEvent) => {
    e?.preventDefault();
    if (connecting || !token.trim()) return;
    setConnecting(true);
    try {
      await bridge.onConnect(url.trim(), token.trim());
      setScreen("home");
    } catch {
      // the host shows its error; the entered values stay
    } finally {
      setConnecting(false);
    }
  };

  let body;
  if (isDesktop) {
    body = (
      <div className="orv-picker__screen" data-screen="desktop">
        <p className="orv-picker__hint">{t("picker.desktop.hint")}</p>
        <button type="button" className="orv-picker__primary" onClick={() => onSelect()}>
          {t("picker.desktop.select")}
        </button>
        {onOpenICloud && (
          <button type="button" className="orv-picker__link" onClick={openICloud} disabled={icloudOpening}>
            {icloudOpening ? t("picker.desktop.icloudOpening") : t("picker.desktop.icloudOpen")}
          </button>
        )}
        {icloudUnavailable && (
          <p className="orv-picker__error" role="alert">
            {t("picker.desktop.icloudUnavailable")}
          </p>
        )}
      </div>
    );
  } else if (bridge.connected) {
    body = (
      <div className="orv-picker__screen" data-screen="connected">
        <p className="orv-picker__hint">{t("picker.bridge.connectedHint")}</p>
        {bridge.roots.length > 0 ? (
          <ul className="orv-picker__roots">
            {bridge.roots.map((r) => (
              <li key={r.path}>
                <button type="button" className="orv-picker__root" title={r.path} onClick={() => bridge.onPickRoot(r.path)}>
                  <span className="orv-picker__root-name">{r.name}</span>
                  <span className="orv-picker__root-path">{r.path}</span>
                </button>
              </li>
            ))}
          </ul>
        ) : (
          <p className="orv-picker__notice">{t("picker.bridge.noRoots")}</p>
        )}
        <div className="orv-picker__row">
          <button type="button" className="orv-picker__secondary" onClick={() => bridge.onDisconnect()}>
            {t("picker.bridge.disconnect")}
          </button>
          <button type="button" className="orv-picker__secondary" onClick={() => onSelect()}>
            {t("picker.bridge.orBrowser")}
          </button>
        </div>
      </div>
    );
  } else if (screen === "connect") {
    body = (
      <form className="orv-picker__screen" data-screen="connect" onSubmit={connect}>
        <p className="orv-picker__hint">
          {t("picker.bridge.connectHintPrefix")}
          <code>{BRIDGE_COMMAND}</code>
          {t("picker.bridge.connectHintSuffix")}
        </p>
        <input
          className="orv-picker__input"
          type="url"
          value={url}
          onChange={(e) => setUrl(e.target.value)}
          placeholder={t("picker.bridge.urlPlaceholder")}
          aria-label={t("picker.bridge.urlPlaceholder")}
          spellCheck={false}
        />
        <input
          className="orv-picker__input"
          type="password"
          value={token}
          onChange={(e) => setToken(e.target.value)}
          placeholder={t("picker.bridge.tokenPlaceholder")}
          aria-label={t("picker.bridge.tokenPlaceholder")}
          autoComplete="off"
          spellCheck={false}
        />
        {bridge.error && (
          <p className="orv-picker__error" role="alert">
            {bridge.error}
          </p>
        )}
        <div className="orv-picker__row">
          <button type="submit" className="orv-picker__primary" disabled={connecting || !token.trim()}>
            {connecting ? t("picker.bridge.connecting") : t("picker.bridge.connect")}
          </button>
          <button type="button" className="orv-picker__secondary" onClick={() => setScreen("home")}>
            {t("picker.bridge.back")}
          </button>
        </div>
      </form>
    );
  } else {
    body = (
      <div className="orv-picker__screen" data-screen="home">
        <p className="orv-picker__hint">{t("picker.home.hint")}</p>
        <button type="button" className="orv-picker__primary" onClick={() => setScreen("connect")}>
          {t("picker.home.connectBridge")}
        </button>
        <button type="button" className="orv-picker__secondary" onClick={() => onSelect()}>
          {t("picker.home.useBrowser")}
        </button>
      </div>
    );
  }

  return (
    <div className="orv-picker">
      <div className="orv-picker__card">
        <Mark />
        <h1 className="orv-picker__title">ORVANE</h1>
        <p className="orv-picker__subtitle">{t("picker.subtitle")}</p>
        {body}
      </div>
    </div>
  );
}
