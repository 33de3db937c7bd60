"use client";
// The page menu's actions for a web address: a web page, or the page a link file names. It opens
// in an in-app web window (where sign-in and editing work) or in the browser.
import { useMemo } from "react";

import { openOutsideLink, openWebWindow } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { base64ToText } from "@/lib/workspace/api";
import { readLinkFile, type LinkFileTarget } from "@/lib/workspace/data";
import { useFileData } from "@/lib/workspace/data";
import { fileKindOf } from "@/lib/fileKinds";
import { isWebPath, webAddress, type DocRef } from "@/lib/workspace/tabs";

/** The address a document stands for: a web page's, a readable link file's; else null. */
export function useLinkTarget(ref: DocRef | null): LinkFileTarget | null {
  const web = ref != null && isWebPath(ref.relPath);
  const link = ref != null && !web && fileKindOf(ref.relPath) === "link";
  const data = useFileData(link ? ref.root : "", link ? ref.relPath : "").data;
  return useMemo(() => {
    if (web) {
      // a web page's own title is its window's to find
      return { url: webAddress(ref.relPath), title: "" };
    }
    return link && data ? readLinkFile(base64ToText(data.base64)) : null;
  }, [web, link, ref?.relPath, data]);
}

export function LinkActions({ target }: { target: LinkFileTarget }) {
  const { t } = useI18n();
  return (
    <div className="orv-pm__group orv-pm__actions">
      <button
        type="button"
        className="orv-pm__item orv-pm__item--appwindow"
        title={t("workspace.openInApp.aria")}
        onClick={() => void openWebWindow(target.url, target.title || null)}
      >
        {t("workspace.openInApp")}
      </button>
      <button type="button" className="orv-pm__item orv-pm__item--browser" onClick={() => void openOutsideLink(target.url)}>
        {t("workspace.openInBrowser")}
      </button>
    </div>
  );
}
