import { useEffect, useState } from "react";

export const FILTER_DEBOUNCE_MS = 300;

/** `value` once it has stayed the same for `ms` milliseconds. */
export function useDebounced<T>(value: T, ms = FILTER_DEBOUNCE_MS): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return settled;
}
