"use client";
// The frame a file's view draws in, for the views of file kinds that other subsystems register:
// the body, the loading notice while the contents are read, or the read's error.
import type { ReactNode } from "react";

import { errorText } from "@/lib/client";
import { useI18n } from "@/lib/i18n";

import "./viewers.css";

export interface FileFrameProps {
  /** The file kind, as printing reads it. */
  kind: string;
  /** The read failed with this (shown in place of the body). */
  error?: unknown;
  loading?: boolean;
  children?: ReactNode;
}

export function FileFrame({ kind, error, loading = false, children }: FileFrameProps) {
  const { t } = useI18n();
  if (error !== undefined) {
    return (
      <div className="orv-fv" data-print-kind={kind}>
        <div className="orv-fv__empty orv-fv__empty--error" role="alert">
          {errorText(error)}
        </div>
      </div>
    );
  }
  return (
    <div className="orv-fv" data-print-kind={kind}>
      <div className="orv-fv__body">{loading ? <div className="orv-fv__empty orv-fv__loading">{t("file.loadingPreview")}</div> : children}</div>
    </div>
  );
}
