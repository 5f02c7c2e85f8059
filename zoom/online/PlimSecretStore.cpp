/*
 * Keeps one secret per account name, either in the desktop's Secret Service or in a map in memory.
 * The first call to get() picks the store and keeps it in a process-wide pointer, which set() can
 * replace. The desktop store carries a memory store of its own, which takes a secret the service
 * refused and is asked when the service returns nothing. Callers therefore use the same three
 * calls whichever store is behind them.
 */
#include "zoom/online/PlimSecretStore.h"

#if KZ_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

bool PlimMemorySecretStore::store (const juce::String& account, const juce::String& secret)
{
    const juce::ScopedLock sl (lock);
    // A second store for the same account replaces the first secret.
    secrets[account] = secret;
    return true;
}

juce::String PlimMemorySecretStore::load (const juce::String& account)
{
    const juce::ScopedLock sl (lock);
    const auto found = secrets.find (account);
    // An unknown account gives an empty string, which callers can't tell from a stored empty
    // secret.
    return found != secrets.end() ? found->second : juce::String();
}

void PlimMemorySecretStore::erase (const juce::String& account)
{
    const juce::ScopedLock sl (lock);
    secrets.erase (account);
}

namespace
{
#if KZ_HAVE_LIBSECRET
// Store, lookup and clear must all use this one schema. Secrets are matched by its name and the
// account attribute, so changing either would leave those already saved unfound.
const SecretSchema* schema()
{
    static const SecretSchema s = { "com.kestrum.zoom.ForumSignIn",
                                    SECRET_SCHEMA_NONE,
                                    { { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
                                      { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING } },
                                    0,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr };
    return &s;
}

/** The desktop's Secret Service. Every call is short and synchronous; when the service does not
    answer, the calls fail and the caller keeps the token in memory only. */
class DesktopSecretStore : public PlimSecretStore
{
public:
    static bool isAvailable()
    {
        // Without a session bus there is no secret service to ask (as under Xvfb in tests).
        if (juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {}).isEmpty())
            return false;

        // GLib expects the error pointer to be null before the call and hands over an error that
        // the caller must free.
        GError* error = nullptr;
        auto* service = secret_service_get_sync (SECRET_SERVICE_NONE, nullptr, &error);

        if (error != nullptr)
            g_error_free (error);

        if (service == nullptr)
            return false;

        // The service was fetched only as a probe, so the reference it came with is given back
        // here.
        g_object_unref (service);
        return true;
    }

    bool store (const juce::String& account, const juce::String& secret) override
    {
        GError* error = nullptr;
        const bool ok =
            secret_password_store_sync (schema(), SECRET_COLLECTION_DEFAULT, "Kestrum Zoom forum sign-in",
                                        secret.toRawUTF8(), nullptr, &error, "account", account.toRawUTF8(), nullptr);
        if (error != nullptr)
            g_error_free (error);

        // The result stays false although the secret is now held in memory, so the caller can tell
        // that it will not outlast this object.
        if (! ok)
            memory.store (account, secret);

        return ok;
    }

    juce::String load (const juce::String& account) override
    {
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync (schema(), nullptr, &error, "account", account.toRawUTF8(), nullptr);

        if (error != nullptr)
            g_error_free (error);

        // Null means either no such secret or a failed lookup. Both lead to the memory copy, where
        // a refused store would have put it.
        if (found == nullptr)
            return memory.load (account);

        const auto text = juce::String::fromUTF8 (found);
        // The text is copied before this call, which releases the library's buffer.
        secret_password_free (found);
        return text;
    }

    void erase (const juce::String& account) override
    {
        GError* error = nullptr;
        secret_password_clear_sync (schema(), nullptr, &error, "account", account.toRawUTF8(), nullptr);

        if (error != nullptr)
            g_error_free (error);

        // Runs whatever the service answered, since the secret may be held in memory alone.
        memory.erase (account);
    }

private:
    PlimMemorySecretStore memory;
};
#endif

std::shared_ptr<PlimSecretStore>& current()
{
    // A static inside the function is built on first use, so it is ready even if another file's
    // static initialiser asks for the store.
    static std::shared_ptr<PlimSecretStore> store;
    return store;
}

std::shared_ptr<PlimSecretStore> makeDefault()
{
#if KZ_HAVE_LIBSECRET
    // Availability is checked only when the default store is made. If the service stops answering
    // later, each call falls back on its own.
    if (DesktopSecretStore::isAvailable())
        return std::make_shared<DesktopSecretStore>();
#endif
    return PlimSecretStore::createInMemory();
}
} // namespace

std::shared_ptr<PlimSecretStore> PlimSecretStore::createInMemory() { return std::make_shared<PlimMemorySecretStore>(); }

std::shared_ptr<PlimSecretStore> PlimSecretStore::get()
{
    if (current() == nullptr)
        current() = makeDefault();

    return current();
}

// Callers that already hold the previous store keep it alive through their shared pointer. Passing
// null makes the next get() choose a default again.
void PlimSecretStore::set (std::shared_ptr<PlimSecretStore> store) { current() = std::move (store); }
