// Web addresses handed to the system's default handler; outside the host, a new tab.
import { isHostPresent, loadOpener } from "./shell";

export async function openExternal(url: string): Promise<void> {
  if (!isHostPresent()) {
    window.open(url, "_blank", "noopener");
    return;
  }
  const opener = await loadOpener();
  await opener.openUrl(url);
}
