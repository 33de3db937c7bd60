"use client";

import { useCallback, useEffect, useState } from "react";

import { dispatchSettingsEvent } from "./events";

/**
 * A device-wide setting kept under one local-storage key. Re-read on its own window event
 * (this window) and on the browser's "storage" event for the key (other windows); a change
 * writes the key and then dispatches the event.
 */
export function useDeviceSetting<T>(
  key: string,
  event: string,
  read: (text: string | null) => T,
  write: (value: T) => string,
): [T, (value: T) => void] {
  const load = useCallback(() => {
    try {
      return read(localStorage.getItem(key));
    } catch {
      return read(null);
    }
  }, [key, read]);
  const [value, setValue] = useState<T>(load);

  useEffect(() => {
    const reload = () => setValue(load());
    const onStorage = (e: StorageEvent) => {
      if (e.key === key || e.key === null) reload();
    };
    window.addEventListener(event, reload);
    window.addEventListener("storage", onStorage);
    return () => {
      window.removeEventListener(event, reload);
      window.removeEventListener("storage", onStorage);
    };
  }, [event, key, load]);

  const change = useCallback(
    (next: T) => {
      try {
        localStorage.setItem(key, write(next));
      } catch {
        // keep the value for this window only
      }
      setValue(next);
      dispatchSettingsEvent(event);
    },
    [event, key, write],
  );

  return [value, change];
}
