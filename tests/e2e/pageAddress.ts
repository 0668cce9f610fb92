// The address of the page that the global setup's `ostrel serve` printed, token included.
export function pageAddress(): string {
  const address = process.env.OSTREL_PAGE_URL;
  if (address === undefined || address === '') throw new Error('OSTREL_PAGE_URL is not set; run through the e2e global setup.');
  return address;
}
