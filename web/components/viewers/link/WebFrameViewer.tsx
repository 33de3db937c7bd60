"use client";
// A web page inside the window: a bar with its address and the ways out (an in-app web window,
// where sign-in and editing work, or the browser), above the page in a sandboxed frame.
import { isOutsideAddress, openOutsideLink, openWebWindow } from "@/lib/client";
import { useI18n } from "@/lib/i18n";

import { webFrameSandbox } from "./sandbox";

export interface WebFrameViewerProps {
  url: string;
  title?: string | null;
}

export function WebFrameViewer({ url, title }: WebFrameViewerProps) {
  const { t } = useI18n();
  return (
    <div className="orv-fv__web">
      <div className="orv-fv__webbar">
        <span className="orv-fv__weburl" title={url}>
          {url}
        </span>
        <button
          type="button"
          className="orv-fv__webbtn orv-fv__webbtn--primary"
          title={t("file.web.openInAppWindow.title")}
          onClick={() => void openWebWindow(url, title || null)}
        >
          {t("file.web.openInAppWindow")}
        </button>
        <button type="button" className="orv-fv__webbtn" onClick={() => void openOutsideLink(url)}>
          {t("file.web.openInBrowser")}
        </button>
      </div>
      {/* only web addresses are framed: any other scheme would run in a document of the app's own making */}
      {isOutsideAddress(url) && (
        <iframe
          key={url}
          className="orv-fv__frame"
          src={url}
          sandbox={webFrameSandbox(url)}
          referrerPolicy="strict-origin-when-cross-origin"
          title={title || url}
        />
      )}
    </div>
  );
}

export default WebFrameViewer;
