<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Catalogue</name>
    <message>
        <location filename="../catalogue.cpp" line="+25"/>
        <source>The catalogue %1 cannot be read: %2</source>
        <translation>Der Katalog %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The catalogue %1 is not a catalogue file: %2</source>
        <translation>%1 ist keine Katalogdatei: %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>no list of categories</source>
        <translation>keine Liste von Kategorien</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>The catalogue %1 has a category without a name or with a missing or repeated id.</source>
        <translation>Der Katalog %1 enthält eine Kategorie ohne Namen oder mit fehlender oder doppelter Nummer.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>The catalogue %1 has a feed without an address or with a missing or repeated id.</source>
        <translation>Der Katalog %1 enthält einen Feed ohne Adresse oder mit fehlender oder doppelter Nummer.</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>The catalogue %1 has a category (%2) whose parent is missing or that is its own ancestor.</source>
        <translation>Der Katalog %1 enthält eine Kategorie (%2), deren übergeordnete Kategorie fehlt oder die sich selbst übergeordnet ist.</translation>
    </message>
</context>
<context>
    <name>ClientApplication</name>
    <message>
        <location filename="../clientapplication.cpp" line="+97"/>
        <source>pellix: the home folder %1 cannot be created.
</source>
        <translation>pellix: Der Basisordner %1 kann nicht angelegt werden.
</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>pellix: another pellix process works on %1 for user %2; use its News menu, or try again when it has ended.
</source>
        <translation>pellix: ein anderer pellix-Prozess arbeitet in %1 für Benutzer %2; verwenden Sie dessen Nachrichten-Menü oder versuchen Sie es erneut, wenn er beendet ist.
</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>pellix: another pellix process works on %1 for user %2; waiting for it to end.
</source>
        <translation>pellix: ein anderer pellix-Prozess arbeitet in %1 für Benutzer %2; es wird gewartet, bis er endet.
</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>pellix: the lock in %1 cannot be taken.
</source>
        <translation>pellix: die Sperre in %1 kann nicht übernommen werden.
</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>pellix: later starts cannot hand their command line to this one: %1
</source>
        <translation>pellix: spätere Starts können ihre Befehlszeile nicht an diesen übergeben: %1
</translation>
    </message>
    <message>
        <location line="+68"/>
        <source>pellix: the message log %1 cannot be written: %2
</source>
        <translation>pellix: Das Nachrichtenprotokoll %1 kann nicht geschrieben werden: %2
</translation>
    </message>
    <message>
        <location line="+69"/>
        <source>%1 The client runs without a server; your local news are kept.</source>
        <translation>%1 Der Client läuft ohne Server; Ihre lokalen Nachrichten bleiben erhalten.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>%1 Recommended feeds are not available.</source>
        <translation>%1 Empfohlene Feeds sind nicht verfügbar.</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>pellix: the news database could not be opened: %1
</source>
        <translation>pellix: Die Nachrichtendatenbank konnte nicht geöffnet werden: %1
</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>The unusable news database is kept as %1; your feeds come back from the server.</source>
        <translation>Die unbrauchbare Nachrichtendatenbank bleibt als %1 erhalten; Ihre Feeds kommen vom Server zurück.</translation>
    </message>
</context>
<context>
    <name>ClientRouter</name>
    <message>
        <location filename="../clientrouter.cpp" line="+146"/>
        <source>The server could not take over the local news database: %1</source>
        <translation>Der Server konnte die lokale Nachrichtendatenbank nicht übernehmen: %1</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>The server store cannot be written: %1</source>
        <translation>Der Serverspeicher kann nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>The changes made offline cannot be removed from %1; they will be handed to the server again.</source>
        <translation>Die offline gemachten Änderungen können nicht aus %1 entfernt werden; sie werden dem Server erneut übergeben.</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>A change for the server cannot be kept in %1; it is lost.</source>
        <translation>Eine Änderung für den Server kann nicht in %1 aufbewahrt werden; sie geht verloren.</translation>
    </message>
</context>
<context>
    <name>ClientWindow</name>
    <message>
        <location filename="../clientwindow.cpp" line="+109"/>
        <source>The news database could not be opened: %1</source>
        <translation>Die Nachrichtendatenbank konnte nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>pellix</source>
        <translation>pellix</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;News</source>
        <translation>&amp;Nachrichten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Language</source>
        <translation>&amp;Sprache</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>News &amp;viewer</source>
        <translation>Nachrichten&amp;betrachter</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Subscribe to feeds...</source>
        <translation>Feeds &amp;abonnieren...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>News s&amp;ettings...</source>
        <translation>Nachrichten-&amp;Einstellungen...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Move it aside and start afresh</source>
        <translation>Beiseitelegen und neu beginnen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Keeps the unusable file beside it under a new name and brings your feeds, folders and settings back from the server.</source>
        <translation>Bewahrt die unbrauchbare Datei unter neuem Namen daneben auf und holt Ihre Feeds, Ordner und Einstellungen vom Server zurück.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>News viewer</source>
        <translation>Nachrichtenbetrachter</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Subscribe...</source>
        <translation>Abonnieren...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Settings...</source>
        <translation>Einstellungen...</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../commandline.cpp" line="+22"/>
        <source>pellix: messenger client with the pellix News reader.</source>
        <translation>pellix: Messenger-Client mit dem Nachrichtenleser pellix News.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Show this help and exit.</source>
        <translation>Diese Hilfe anzeigen und beenden.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Keep profiles, settings, pages and the server store in DIR.</source>
        <translation>Profile, Einstellungen, Seiten und den Serverspeicher in DIR ablegen.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Sign in as user number N (default 1).</source>
        <translation>Als Benutzer Nummer N anmelden (Vorgabe 1).</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Use FILE, or the PostgreSQL database at postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME, as the server store (default HOME/server/store.sqlite).</source>
        <translation>FILE oder die PostgreSQL-Datenbank unter postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME als Serverspeicher verwenden (Vorgabe HOME/server/store.sqlite).</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Offer the recommended feeds of FILE instead of the built-in catalogue.</source>
        <translation>Die empfohlenen Feeds aus FILE statt des eingebauten Katalogs anbieten.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Answer the mandator request with NAME (default pellix).</source>
        <translation>Die Mandantenanfrage mit NAME beantworten (Vorgabe pellix).</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Fetch feeds through the proxy URL (http://, socks5://); default: the environment&apos;s https_proxy, http_proxy or all_proxy.</source>
        <translation>Feeds über den Proxy URL laden (http://, socks5://); Vorgabe: https_proxy, http_proxy oder all_proxy der Umgebung.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Run without a server: server requests fail, the local state is kept and the catalogue is unavailable.</source>
        <translation>Ohne Server arbeiten: Serveranfragen schlagen fehl, der lokale Stand bleibt erhalten und der Katalog ist nicht verfügbar.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Append every message, reply and command as one JSON line to FILE.</source>
        <translation>Jede Nachricht, Antwort und jeden Befehl als eine JSON-Zeile an FILE anhängen.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>User-interface language: de or en.</source>
        <translation>Sprache der Oberfläche: de oder en.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open the news viewer, the subscription wizard or the settings once the feeds are synchronised.</source>
        <translation>Nach dem Abgleich der Feeds den Nachrichtenbetrachter, den Abo-Assistenten oder die Einstellungen öffnen.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Subscribe to the feed at URL once the feeds are synchronised; may be repeated.</source>
        <translation>Nach dem Abgleich der Feeds den Feed unter URL abonnieren; mehrfach möglich.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Without a window: update every subscribed feed once, print one line per feed (id, address, changed|unchanged|failed) and exit.</source>
        <translation>Ohne Fenster: jeden abonnierten Feed einmal aktualisieren, je Feed eine Zeile ausgeben (Nummer, Adresse, changed|unchanged|failed) und beenden.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Without a window: print the feeds found at URL, one line each (address, type, title), and exit.</source>
        <translation>Ohne Fenster: die unter URL gefundenen Feeds ausgeben, je eine Zeile (Adresse, Typ, Titel), und beenden.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Quit as soon as the feeds and settings have been synchronised.</source>
        <translation>Beenden, sobald Feeds und Einstellungen abgeglichen sind.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Without a window: subscribe to the feeds of the OPML subscription list FILE (- for standard input), print a summary and exit; the next update fetches them.</source>
        <translation>Ohne Fenster: die Feeds der OPML-Abonnementliste FILE abonnieren (- für die Standardeingabe), eine Zusammenfassung ausgeben und beenden; die nächste Aktualisierung lädt sie.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Without a window: write the subscriptions as an OPML list to FILE (- for standard output) and exit.</source>
        <translation>Ohne Fenster: die Abonnements als OPML-Liste nach FILE schreiben (- für die Standardausgabe) und beenden.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Copy every user of the server store FROM into the store TO (files or postgresql:// addresses), all or nothing, and exit. Usage: pellix --copy-store FROM TO</source>
        <translation>Alle Benutzer des Serverspeichers FROM in den Speicher TO kopieren (Dateien oder postgresql://-Adressen), alle oder keinen, und beenden. Aufruf: pellix --copy-store FROM TO</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>--copy-store needs two server stores: FROM and TO.</source>
        <translation>--copy-store braucht zwei Serverspeicher: FROM und TO.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Unexpected argument &apos;%1&apos;.</source>
        <translation>Unerwartetes Argument „%1“.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>--%1 may be given only once.</source>
        <translation>--%1 darf nur einmal angegeben werden.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>--%1 needs a value.</source>
        <translation>--%1 braucht einen Wert.</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>--user needs a user number from 1 to 4294967295, not &apos;%1&apos;.</source>
        <translation>--user braucht eine Benutzernummer von 1 bis 4294967295, nicht „%1“.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>--lang must be de or en, not &apos;%1&apos;.</source>
        <translation>--lang muss de oder en sein, nicht „%1“.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>--open must be viewer, wizard or settings, not &apos;%1&apos;.</source>
        <translation>--open muss viewer, wizard oder settings sein, nicht „%1“.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>--proxy needs a proxy address such as http://host:3128, not &apos;%1&apos;.</source>
        <translation>--proxy braucht eine Proxy-Adresse wie http://host:3128, nicht „%1“.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>--subscribe needs an http or https address, not &apos;%1&apos;.</source>
        <translation>--subscribe braucht eine http- oder https-Adresse, nicht „%1“.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>--discover needs a web address, not &apos;%1&apos;.</source>
        <translation>--discover braucht eine Webadresse, nicht „%1“.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>--discover cannot be combined with --update or --open.</source>
        <translation>--discover kann nicht mit --update oder --open kombiniert werden.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>--open needs a window and cannot be combined with --update.</source>
        <translation>--open braucht ein Fenster und lässt sich nicht mit --update verbinden.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>--import-opml and --export-opml run without a window and cannot be combined with --update or --open.</source>
        <translation>--import-opml und --export-opml arbeiten ohne Fenster und lassen sich nicht mit --update oder --open verbinden.</translation>
    </message>
</context>
<context>
    <name>HeadlessDiscovery</name>
    <message>
        <location filename="../headlessdiscovery.cpp" line="+37"/>
        <source>pellix: no feeds found at %1
</source>
        <translation>pellix: keine Feeds gefunden unter %1
</translation>
    </message>
</context>
<context>
    <name>HeadlessTransfer</name>
    <message>
        <location filename="../headlesstransfer.cpp" line="+27"/>
        <source>This news plug-in cannot import or export subscription lists.</source>
        <translation>Dieses Nachrichten-Plug-in kann keine Abonnementlisten importieren oder exportieren.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>The subscription list %1 cannot be read: %2</source>
        <translation>Die Abonnementliste %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>pellix: the subscription list %1 cannot be written: %2
</source>
        <translation>pellix: Die Abonnementliste %1 kann nicht geschrieben werden: %2
</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>pellix: the news database could not be opened: %1
</source>
        <translation>pellix: Die Nachrichtendatenbank konnte nicht geöffnet werden: %1
</translation>
    </message>
</context>
<context>
    <name>HeadlessUpdate</name>
    <message>
        <location filename="../headlessupdate.cpp" line="+26"/>
        <source>This news plug-in cannot update feeds without a window.</source>
        <translation>Dieses Nachrichten-Plug-in kann Feeds nicht ohne Fenster aktualisieren.</translation>
    </message>
    <message numerus="yes">
        <location line="+59"/>
        <source>pellix: the news of %n feed(s) could not be stored in the news database; it is locked by another program, read-only or full.</source>
        <translation>
            <numerusform>pellix: Die Nachrichten von %n Feed konnten nicht in der Nachrichtendatenbank gespeichert werden; sie ist von einem anderen Programm gesperrt, schreibgeschützt oder voll.</numerusform>
            <numerusform>pellix: Die Nachrichten von %n Feeds konnten nicht in der Nachrichtendatenbank gespeichert werden; sie ist von einem anderen Programm gesperrt, schreibgeschützt oder voll.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+21"/>
        <source>pellix: the news database could not be opened: %1
</source>
        <translation>pellix: Die Nachrichtendatenbank konnte nicht geöffnet werden: %1
</translation>
    </message>
</context>
<context>
    <name>NewsDisplay</name>
    <message>
        <location filename="../newsdisplay.cpp" line="+131"/>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <location line="+134"/>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Mark as read</source>
        <translation>Als gelesen markieren</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>No news to show. Subscribe to feeds and choose in the settings which of them appear here.</source>
        <translation>Keine Nachrichten. Abonnieren Sie Feeds und wählen Sie in den Einstellungen, welche davon hier erscheinen.</translation>
    </message>
</context>
<context>
    <name>PSearchField</name>
    <message>
        <location filename="../../host/psearchfield.cpp" line="+8"/>
        <location line="+6"/>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
</context>
<context>
    <name>PWizard_Standard2</name>
    <message>
        <location filename="../../host/pwizard_standard2.cpp" line="+158"/>
        <source>&lt; &amp;Back</source>
        <translation>&lt; &amp;Zurück</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Next &gt;</source>
        <translation>&amp;Weiter &gt;</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Finish</source>
        <translation>&amp;Fertig stellen</translation>
    </message>
</context>
<context>
    <name>PluginHost</name>
    <message>
        <location filename="../pluginhost.cpp" line="+24"/>
        <source>The news plug-in %1 cannot be loaded: %2</source>
        <translation>Das Nachrichten-Plug-in %1 kann nicht geladen werden: %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The library %1 is not a pellix plug-in: it has no entry &quot;create&quot;.</source>
        <translation>Die Bibliothek %1 ist kein pellix-Plug-in: Ihr fehlt der Einsprungpunkt „create“.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The news plug-in %1 could not be created.</source>
        <translation>Das Nachrichten-Plug-in %1 konnte nicht erzeugt werden.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>The news plug-in could not be initialised.</source>
        <translation>Das Nachrichten-Plug-in konnte nicht initialisiert werden.</translation>
    </message>
</context>
<context>
    <name>PostgresServerStore</name>
    <message>
        <location filename="../postgresserverstore.cpp" line="+20"/>
        <source>%1 is not a PostgreSQL address such as postgresql://USER@HOST:PORT/DBNAME.</source>
        <translation>%1 ist keine PostgreSQL-Adresse wie postgresql://USER@HOST:PORT/DBNAME.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>The PostgreSQL address %1 has the option %2=%3; it understands only sslmode (disable, allow, prefer, require, verify-ca, verify-full).</source>
        <translation>Die PostgreSQL-Adresse %1 hat die Option %2=%3; verstanden wird nur sslmode (disable, allow, prefer, require, verify-ca, verify-full).</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>The server store %1 needs Qt&apos;s PostgreSQL driver, which is not installed (Debian package libqt6sql6-psql).</source>
        <translation>Der Serverspeicher %1 braucht den PostgreSQL-Treiber von Qt, der nicht installiert ist (Debian-Paket libqt6sql6-psql).</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>The server store %1 cannot be reached: %2</source>
        <translation>Der Serverspeicher %1 ist nicht erreichbar: %2</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>The server store %1 cannot be read: %2</source>
        <translation>Der Serverspeicher %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The database %1 holds a server store of another version; it is left as it is.</source>
        <translation>Die Datenbank %1 enthält einen Serverspeicher einer anderen Version; sie bleibt unverändert.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The database %1 is not a pellix server store; it is left as it is.</source>
        <translation>Die Datenbank %1 ist kein pellix-Serverspeicher; sie bleibt unverändert.</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>The server store %1 cannot be created: %2</source>
        <translation>Der Serverspeicher %1 kann nicht angelegt werden: %2</translation>
    </message>
</context>
<context>
    <name>ServerStore</name>
    <message>
        <location filename="../serverstore.cpp" line="+260"/>
        <location line="+213"/>
        <source>The server store %1 cannot be read: %2</source>
        <translation>Der Serverspeicher %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <location line="-376"/>
        <location line="+164"/>
        <source>The server store is not open.</source>
        <translation>Der Serverspeicher ist nicht geöffnet.</translation>
    </message>
    <message>
        <location line="+154"/>
        <source>The server has no record of user %1 yet.</source>
        <translation>Der Server kennt Benutzer %1 noch nicht.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>The server does not keep message %1.</source>
        <translation>Der Server speichert Nachricht %1 nicht.</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>The server store %1 does not exist.</source>
        <translation>Den Serverspeicher %1 gibt es nicht.</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>The server store %1 cannot be written: %2</source>
        <translation>Der Serverspeicher %1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>The setting message ends before its settings do.</source>
        <translation>Die Einstellungsnachricht endet vor ihren Einstellungen.</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+9"/>
        <source>The feed message ends before its fields do.</source>
        <translation>Die Feed-Nachricht endet vor ihren Feldern.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>The folder message ends before its folders do.</source>
        <translation>Die Ordnernachricht endet vor ihren Ordnern.</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="+40"/>
        <source>Nothing was copied; both stores are as they were.</source>
        <translation>Nichts wurde kopiert; beide Speicher sind unverändert.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Users copied: %1</source>
        <translation>Kopierte Benutzer: %1</translation>
    </message>
</context>
<context>
    <name>SqliteServerStore</name>
    <message>
        <location filename="../sqliteserverstore.cpp" line="+19"/>
        <source>The server store %1 is not a file.</source>
        <translation>Der Serverspeicher %1 ist keine Datei.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The folder of the server store %1 cannot be created.</source>
        <translation>Der Ordner des Serverspeichers %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The server store %1 cannot be opened: %2</source>
        <translation>Der Serverspeicher %1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The server store %1 cannot be read: %2</source>
        <translation>Der Serverspeicher %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The file %1 is not a pellix server store; it is left as it is.</source>
        <translation>Die Datei %1 ist kein pellix-Serverspeicher; sie bleibt unverändert.</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>The server store %1 cannot be created: %2</source>
        <translation>Der Serverspeicher %1 kann nicht angelegt werden: %2</translation>
    </message>
</context>
</TS>
