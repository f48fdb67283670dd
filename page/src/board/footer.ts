// The status bar's footer: the author's credit and donation page.
/** The author's donation page; the host's URL opener admits https only. */
export const DONATION_URL = "https://buymeacoffee.com/kestrava";
export const AUTHOR_CREDIT = "par Kestrava";
