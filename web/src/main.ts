import './styles.css';
import { App } from './app';

async function boot(): Promise<void> {
  // Development only: ?standin=1 answers with recorded replies so the page runs in a plain browser.
  if (import.meta.env.DEV && new URLSearchParams(location.search).has('standin')) {
    const [{ installStandin }, recorded] = await Promise.all([import('./standin/standin'), import('./standin/recorded')]);
    installStandin({
      environment: recorded.recordedEnvironment,
      report: recorded.recordedReport,
      progress: recorded.recordedProgress,
      progressIntervalMs: 250,
      token: (await import('./config')).CONFIRMATION_TOKEN,
      installDelayMs: 200,
      volume: { capacityBytes: 500e9, availableBytes: 212e9 },
      refuse: { [`${recorded.HOME}/Library/Caches/Google`]: 'free cleanup only supports approved personal files and regenerable cache folders' },
    });
  }
  const root = document.getElementById('app');
  if (root) await new App(root).start();
}

void boot();
