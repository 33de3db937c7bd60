import { useEffect, useState } from "react";

import { SETTINGS_EVENTS } from "@/lib/client";
import { SSH_PROFILES_KEY, sshProfiles, type SshProfile } from "@/lib/terminal";

/** The saved SSH profiles, read again after every write here and every change in another window. */
export function useSshProfiles(): SshProfile[] {
  const [list, setList] = useState<SshProfile[]>(() => sshProfiles.list());
  useEffect(() => {
    const reread = () => setList(sshProfiles.list());
    const onStorage = (e: StorageEvent) => e.key === SSH_PROFILES_KEY && reread();
    window.addEventListener(SETTINGS_EVENTS.sshProfilesChanged, reread);
    window.addEventListener("storage", onStorage);
    return () => {
      window.removeEventListener(SETTINGS_EVENTS.sshProfilesChanged, reread);
      window.removeEventListener("storage", onStorage);
    };
  }, []);
  return list;
}
